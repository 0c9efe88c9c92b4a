// Seasonal decoration, 27 November to 7 January: a garland of lights along the top of the
// page and a small tree beside the heading. It sits in the page's flow above everything else,
// so it never covers the input or the solution. "?xmas=0" or "?xmas=1" overrides the date; in
// the season the looks menu switches it off and on, kept under "et:xmas" as the look is kept
// under "et:look".
// The lights twinkle twice and then stay lit, so an idle window costs nothing.
(() => {
  "use strict";
  const KEY = "et:xmas";
  const inSeason = (d) => {
    const month = d.getMonth();
    const day = d.getDate();
    return (month === 10 && day >= 27) || month === 11 || (month === 0 && day <= 7);
  };
  let forced = null;
  try {
    const q = new URLSearchParams(location.search).get("xmas");
    if (q === "0" || q === "1") forced = q === "1";
  } catch { /* no query */ }
  const season = forced !== null ? forced : inSeason(new Date());
  if (!season || !document.body) return;

  const stored = () => {
    try { return localStorage.getItem(KEY) !== "off"; } catch { return true; }
  };
  let wanted = stored();

  const root = document.documentElement;
  let garland = null;
  let tree = null;

  function build() {
    garland = document.createElement("div");
    garland.className = "xmas-garland";
    garland.setAttribute("aria-hidden", "true");
    for (let i = 0; i < 64; i++) {
      const bulb = document.createElement("i");
      bulb.className = "b" + (i % 4);
      garland.append(bulb);
    }
    const h1 = document.getElementById("homeH1");
    if (h1) {
      tree = document.createElement("span");
      tree.className = "xmas-tree";
      tree.setAttribute("aria-hidden", "true");
      tree.title = "Καλές γιορτές!";
    }
  }

  function apply() {
    root.classList.toggle("xmas", wanted);
    if (wanted) {
      if (!garland) build();
      if (!garland.isConnected) document.body.prepend(garland);
      const h1 = document.getElementById("homeH1");
      if (tree && h1 && !tree.isConnected) h1.append(tree);
    } else {
      if (garland) garland.remove();
      if (tree) tree.remove();
    }
    if (item) item.setAttribute("aria-checked", String(wanted));
  }

  function choose(on) {
    wanted = on;
    try { localStorage.setItem(KEY, on ? "on" : "off"); } catch { /* refused storage: this page only */ }
    apply();
  }

  // A switch at the end of the looks menu; arrow keys reach it with the looks.
  let item = null;
  function addSwitch() {
    const menu = document.querySelector(".lookmenu");
    if (!menu || item) return;
    const sep = document.createElement("div");
    sep.className = "lookmenu-sep";
    sep.setAttribute("role", "separator");
    item = document.createElement("button");
    item.type = "button";
    item.id = "xmasSwitch";
    item.setAttribute("role", "menuitemcheckbox");
    item.textContent = "Γιορτινός στολισμός";
    item.addEventListener("click", () => choose(!wanted));
    menu.append(sep, item);
    menu.addEventListener("keydown", (e) => {
      if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
      const items = [...menu.querySelectorAll("[role^=menuitem]")];
      const i = items.indexOf(document.activeElement);
      if (i < 0) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      const n = items.length;
      items[(i + (e.key === "ArrowDown" ? 1 : n - 1)) % n].focus();
    }, true);
    apply();
  }

  apply();
  // The looks menu is built when the document is parsed, which may be after this script.
  addSwitch();
  if (!item) {
    document.addEventListener("DOMContentLoaded", addSwitch);
    window.addEventListener("load", addSwitch);
  }
  window.addEventListener("storage", (e) => {
    if (e.key === KEY) { wanted = stored(); apply(); }
  });
})();
