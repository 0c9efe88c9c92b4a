// Seasonal decoration, 27 November to 7 January: a garland of lights along the top of the
// page and a small tree beside the heading. It sits in the page's flow above everything else,
// so it never covers the input or the solution. "?xmas=0" or "?xmas=1" overrides the date.
(() => {
  "use strict";
  const inSeason = (d) => {
    const month = d.getMonth();
    const day = d.getDate();
    return (month === 10 && day >= 27) || month === 11 || (month === 0 && day <= 7);
  };
  let on = null;
  try {
    const q = new URLSearchParams(location.search).get("xmas");
    if (q === "0" || q === "1") on = q === "1";
  } catch { /* no query */ }
  if (on === null) on = inSeason(new Date());
  if (!on || !document.body) return;

  document.documentElement.classList.add("xmas");
  const garland = document.createElement("div");
  garland.className = "xmas-garland";
  garland.setAttribute("aria-hidden", "true");
  for (let i = 0; i < 64; i++) {
    const bulb = document.createElement("i");
    bulb.className = "b" + (i % 4);
    garland.append(bulb);
  }
  document.body.prepend(garland);

  const h1 = document.getElementById("homeH1");
  if (h1) {
    const tree = document.createElement("span");
    tree.className = "xmas-tree";
    tree.setAttribute("aria-hidden", "true");
    tree.title = "Καλές γιορτές!";
    h1.append(tree);
  }
})();
