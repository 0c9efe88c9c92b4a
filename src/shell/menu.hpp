// The application menu and its events.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelvo::shell {

class app;

struct menu_item {
  std::string label{};        // empty for a separator
  std::string id{};           // the menu identifier given to on_menu_event
  std::string accelerator{};  // "CmdOrCtrl+O", "F1", or empty
};

struct menu {
  std::string label{};
  std::vector<menu_item> items{};
};

// The menu bar, top level in order. Every window without a menu of its own shows it.
const std::vector<menu>& app_menu();

// An accelerator of the menu table in GTK's form ("CmdOrCtrl+O" -> "<Primary>o", "F1" -> "F1");
// empty when it cannot be read (the item is then created without one).
std::string gtk_accelerator(std::string_view accelerator);

// The address of a document on the downloads server: https://<host>/zelvo/zelvo-<name>.pdf.
std::string document_url(std::string_view name);

// The about box's message: "Έκδοση <version>", a blank line, the site's domain.
std::string about_text();

// Main thread: the action of one menu item. An unknown identifier does nothing.
void on_menu_event(app& application, std::string_view id);

}  // namespace zelvo::shell
