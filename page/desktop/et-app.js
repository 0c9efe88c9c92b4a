// The application record read by the desktop adapter and the page's desktop scripts.
window.__ET_APP__ = {
  slug: "zelvo",
  product: "Zelvo",
  title: "Zelvo",
  site: "https://e-tovrika.gr",
  version: "0.1.6",
  file: { ext: "zelvo", name: "Άσκηση Zelvo" }
};
