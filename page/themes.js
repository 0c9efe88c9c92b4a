// Looks of the page: light, dark and high contrast. Chosen from a small menu, kept under
// "et:look"; "?look=dark" (or light, contrast) picks one for this page only. Runs in <head>
// so the page never flashes in the wrong colours.
(() => {
  "use strict";
  const KEY = "et:look";
  const LOOKS = [
    ["light", "Φωτεινή"],
    ["dark", "Σκοτεινή"],
    ["contrast", "Υψηλή αντίθεση"],
  ];
  const SYSTEM_TEXT = "Όπως το σύστημα";
  const root = document.documentElement;
  const valid = (v) => LOOKS.some((l) => l[0] === v);

  let forced = null;
  try {
    const q = new URLSearchParams(location.search).get("look");
    if (valid(q)) forced = q;
  } catch { /* no query */ }

  function stored() {
    try {
      const v = localStorage.getItem(KEY);
      return valid(v) ? v : null;
    } catch {
      return null;
    }
  }

  const media = (q) => {
    try { return window.matchMedia(q); } catch { return null; }
  };
  const mContrast = media("(prefers-contrast: more)");
  const mDark = media("(prefers-color-scheme: dark)");
  const system = () => (mContrast && mContrast.matches ? "contrast" : mDark && mDark.matches ? "dark" : "light");
  const current = () => forced || stored() || system();

  let menu = null;
  let button = null;

  function apply() {
    const look = current();
    root.dataset.look = look;
    root.style.colorScheme = look === "light" ? "light" : "dark";
    if (menu) {
      const chosen = forced || stored() || "";
      for (const item of menu.querySelectorAll("[data-look]")) {
        item.setAttribute("aria-checked", String(item.dataset.look === chosen));
      }
    }
    if (button) button.title = "Εμφάνιση: " + LOOKS.find((l) => l[0] === look)[1];
    try { window.dispatchEvent(new CustomEvent("et:look", { detail: look })); } catch { /* old engine */ }
  }

  function choose(look) {
    forced = null;
    try {
      if (look) localStorage.setItem(KEY, look);
      else localStorage.removeItem(KEY);
    } catch { /* refused storage: the look holds for this page */
      forced = look || null;
    }
    apply();
  }

  apply();
  for (const m of [mContrast, mDark]) {
    if (m && m.addEventListener) m.addEventListener("change", apply);
  }
  window.addEventListener("storage", (e) => { if (e.key === KEY) apply(); });

  function open(state) {
    if (!menu) return;
    menu.hidden = !state;
    button.setAttribute("aria-expanded", String(state));
    if (state) {
      const first = menu.querySelector('[aria-checked="true"]') || menu.querySelector("[role=menuitemradio]");
      if (first) first.focus();
    }
  }

  function item(look, text) {
    const b = document.createElement("button");
    b.type = "button";
    b.setAttribute("role", "menuitemradio");
    b.dataset.look = look;
    b.textContent = text;
    b.addEventListener("click", () => {
      choose(look);
      open(false);
      button.focus();
    });
    return b;
  }

  function build() {
    const slot = document.getElementById("looks");
    const host = document.createElement("span");
    host.className = "looks";
    button = document.createElement("button");
    button.type = "button";
    button.className = "lookbtn";
    button.id = "lookBtn";
    button.setAttribute("aria-haspopup", "menu");
    button.setAttribute("aria-expanded", "false");
    button.setAttribute("aria-label", "Εμφάνιση");
    button.innerHTML =
      '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true"><circle cx="12" cy="12" r="9" fill="none" stroke="currentColor" stroke-width="2"/><path d="M12 3a9 9 0 0 1 0 18z" fill="currentColor"/></svg><span>Εμφάνιση</span>';
    menu = document.createElement("div");
    menu.className = "lookmenu";
    menu.setAttribute("role", "menu");
    menu.setAttribute("aria-label", "Εμφάνιση");
    menu.hidden = true;
    for (const [look, text] of LOOKS) menu.append(item(look, text));
    const sep = document.createElement("div");
    sep.className = "lookmenu-sep";
    sep.setAttribute("role", "separator");
    menu.append(sep, item("", SYSTEM_TEXT));
    host.append(button, menu);
    if (slot) slot.append(host);
    else {
      host.classList.add("floating");
      document.body.append(host);
    }

    button.addEventListener("click", () => open(menu.hidden));
    menu.addEventListener("keydown", (e) => {
      const items = [...menu.querySelectorAll("[role=menuitemradio]")];
      const i = items.indexOf(document.activeElement);
      if (e.key === "Escape") { e.preventDefault(); open(false); button.focus(); }
      else if (e.key === "ArrowDown") { e.preventDefault(); items[(i + 1) % items.length].focus(); }
      else if (e.key === "ArrowUp") { e.preventDefault(); items[(i - 1 + items.length) % items.length].focus(); }
      else if (e.key === "Tab") open(false);
    });
    document.addEventListener("click", (e) => { if (!host.contains(e.target)) open(false); });
    apply();
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", build);
  else build();

  window.__etLooks = Object.freeze({
    list: () => LOOKS.map((l) => l[0]),
    get: current,
    set: (look) => { if (look === "" || valid(look)) choose(look); },
  });
})();
