// The program's window and web view opened on a given address instead of the embedded page:
// the baseline of the start-to-ready benchmark (the same view, the page from a static server).
#include <string>
#include <vector>

#include "platform/run_app.hpp"

namespace {

class allow_all final : public zelvo::shell::navigation_policy {
 public:
  bool decide(const std::string&, const std::string&, kind how) override {
    return how == kind::navigate;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string url = argv[1];
  zelvo::platform::app_parts parts;
  parts.navigation = [](zelvo::shell::app&) { return std::make_shared<allow_all>(); };
  parts.setup = [url](zelvo::shell::app& app) { return app.open_window("main", url, 1280, 840); };
  return zelvo::platform::run_app({argv[0]}, std::move(parts));
}
