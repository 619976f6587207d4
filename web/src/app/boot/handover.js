// Outside the desktop shell the sign-in paths belong to the separate sign-in page.
(function () {
  try {
    if (window.__CORVEL_HOST__) return;
    var p = location.pathname;
    var fixed = /^\/(login|register|forgot-password|reset-password|verify-email|oauth2\/authorize|oauth2\/callback)\/?$/;
    if (fixed.test(p) || p.indexOf("/invite/") === 0) {
      location.replace("/auth.html?__p=" + encodeURIComponent(p + location.search + location.hash));
    }
  } catch (e) {
    /* ignore */
  }
})();
