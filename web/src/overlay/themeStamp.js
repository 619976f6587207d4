// Runs inline before first paint in both overlay pages: the user's palette, no dark class,
// and again whenever the main window changes the theme (a storage event from another view).
(function () {
  var root = document.documentElement;
  function stamp() {
    try {
      var mode = localStorage.getItem("corvel_mode_v3");
      var palette = localStorage.getItem("corvel_palette_v3") || "corvel";
      if (mode === "light") root.setAttribute("data-theme", "light");
      else if (palette !== "base") root.setAttribute("data-theme", palette);
      else root.removeAttribute("data-theme");
    } catch (e) {
      /* storage unavailable: keep the page's defaults */
    }
  }
  stamp();
  window.addEventListener("storage", function (e) {
    // A null key is a clear(), which changes both.
    if (e.key === null || e.key === "corvel_mode_v3" || e.key === "corvel_palette_v3") stamp();
  });
})();
