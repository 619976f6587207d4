// Runs inline before first paint so the first frame already has the user's theme.
(function () {
  try {
    var root = document.documentElement;
    var mode = localStorage.getItem("corvel_mode_v3");
    var palette = localStorage.getItem("corvel_palette_v3") || "corvel";
    if (mode === "light") root.setAttribute("data-theme", "light");
    else if (palette !== "base") root.setAttribute("data-theme", palette);
    if (mode === "light") root.classList.remove("dark");
    else root.classList.add("dark");
  } catch (e) {
    /* storage unavailable: keep the page's defaults */
  }
})();
