// Boot splash: plain script inlined into the main page so it paints before any module exists.
(function () {
  var LAND = 850;
  var MIN_SHOWN = LAND + 500;
  var BAR_MS = 180;
  var GONE_AFTER_FADE_MS = 320;
  var SVG_NS = "http://www.w3.org/2000/svg";
  var C = {
    night: "#160d1f",
    plum: "#33183f",
    berry: "#7a2c5e",
    rose: "#b23a5f",
    coral: "#ff6b5a",
    tangerine: "#ffa04d",
    butter: "#ffd98a",
    cream: "#fff4e6",
    mint: "#5de0b5",
    sky: "#8fb8ff",
    ink: "#120a1a",
    wood: "#3a1f35",
    wood2: "#44243e",
  };

  var el = document.getElementById("boot-splash");
  if (!el) return;
  var fill = el.querySelector(".boot-fill");
  var status = el.querySelector(".boot-status");
  var note = el.querySelector(".boot-note");
  var version = el.querySelector(".boot-version");

  var visible = true;
  var introRan = false;
  var introStart = 0;
  var timers = [];

  function motionAllowed() {
    try {
      return !(window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches);
    } catch (e) {
      return true;
    }
  }

  function later(fn, ms) {
    timers.push(setTimeout(fn, ms));
  }

  function cancelPending() {
    for (var i = 0; i < timers.length; i++) clearTimeout(timers[i]);
    timers = [];
  }

  function node(parent, tag, attrs) {
    var n = document.createElementNS(SVG_NS, tag);
    for (var k in attrs) n.setAttribute(k, attrs[k]);
    parent.appendChild(n);
    return n;
  }

  // The scene: a house asleep at night, the ground cut away to show the basement,
  // and the cable from the pole down into it; the dash on the cable is the loading indicator.
  function draw(withIntro) {
    var old = document.getElementById("boot-splash-art");
    if (old) old.remove();
    var svg = document.createElementNS(SVG_NS, "svg");
    svg.setAttribute("id", "boot-splash-art");
    svg.setAttribute("viewBox", "0 0 1600 900");
    svg.setAttribute("preserveAspectRatio", "xMidYMid slice");
    svg.setAttribute("aria-hidden", "true");
    el.insertBefore(svg, el.firstChild);

    node(svg, "rect", { x: 0, y: 0, width: 1600, height: 900, fill: C.night });
    node(svg, "circle", { cx: 1320, cy: 130, r: 46, fill: C.cream, opacity: 0.9 });
    for (var s = 0; s < 24; s++) {
      node(svg, "circle", { cx: (s * 137) % 1600, cy: 30 + ((s * 71) % 260), r: 1.6, fill: C.sky, opacity: 0.6 });
    }
    // Ground and soil cut.
    node(svg, "rect", { x: 0, y: 470, width: 1600, height: 430, fill: C.plum });
    node(svg, "rect", { x: 0, y: 460, width: 1600, height: 16, fill: C.berry });
    // House.
    node(svg, "rect", { x: 620, y: 290, width: 360, height: 175, fill: C.wood2 });
    node(svg, "path", { d: "M595 295 L800 170 L1005 295 Z", fill: C.rose });
    node(svg, "rect", { x: 770, y: 380, width: 60, height: 85, fill: C.wood });
    node(svg, "rect", { x: 660, y: 330, width: 60, height: 45, fill: C.ink });
    node(svg, "rect", { x: 880, y: 330, width: 60, height: 45, fill: C.ink });
    // Basement room.
    node(svg, "rect", { x: 580, y: 540, width: 440, height: 250, rx: 14, fill: C.wood });
    var glow = node(svg, "ellipse", { cx: 800, cy: 660, rx: 230, ry: 120, fill: C.tangerine, opacity: 0.35 });
    var spill = node(svg, "path", { d: "M700 560 L900 560 L980 790 L620 790 Z", fill: C.butter, opacity: 0.18 });
    var bulbs = [];
    for (var b = 0; b < 9; b++) {
      bulbs.push(node(svg, "circle", { cx: 620 + b * 45, cy: 565 + (b % 2) * 8, r: 6, fill: C.butter }));
    }
    var screen = node(svg, "rect", { x: 760, y: 640, width: 90, height: 60, rx: 6, fill: C.mint });
    var figA = node(svg, "path", { d: "M680 790 q0 -80 40 -80 q40 0 40 80 Z M720 690 m-22 0 a22 22 0 1 0 44 0 a22 22 0 1 0 -44 0", fill: C.coral });
    var figB = node(svg, "path", { d: "M880 790 q0 -80 40 -80 q40 0 40 80 Z M920 690 m-22 0 a22 22 0 1 0 44 0 a22 22 0 1 0 -44 0", fill: C.sky });
    var bubble = node(svg, "path", { d: "M940 600 h90 a14 14 0 0 1 14 14 v30 a14 14 0 0 1 -14 14 h-60 l-16 14 v-14 h-14 a14 14 0 0 1 -14 -14 v-30 a14 14 0 0 1 14 -14 Z", fill: C.cream });
    var dark = node(svg, "rect", { x: 580, y: 540, width: 440, height: 250, rx: 14, fill: C.ink, opacity: 0.85 });
    // Pole and cable.
    node(svg, "rect", { x: 250, y: 170, width: 14, height: 300, fill: C.wood2 });
    node(svg, "rect", { x: 215, y: 190, width: 84, height: 10, fill: C.wood2 });
    var cableD = "M257 195 C 420 230 470 420 470 520 C 470 600 520 640 580 650";
    node(svg, "path", { d: cableD, fill: "none", stroke: C.ink, "stroke-width": 6 });
    var signal = node(svg, "path", {
      class: "boot-signal",
      d: cableD,
      fill: "none",
      stroke: C.butter,
      "stroke-width": 6,
      "stroke-linecap": "round",
      pathLength: 1000,
      "stroke-dasharray": "44 2000",
      "stroke-dashoffset": 0,
    });

    var moving = motionAllowed();
    if (moving) signal.setAttribute("data-running", "");

    var lit = [dark, glow, spill, screen, bubble].concat(bulbs);
    if (!(withIntro && moving && typeof svg.animate === "function")) {
      dark.setAttribute("opacity", "0");
      return false;
    }
    for (var i = 0; i < lit.length; i++) if (lit[i] !== dark) lit[i].setAttribute("opacity", "0");
    var anim = function (n, frames, delay, duration, extra) {
      var o = { delay: delay, duration: duration, fill: "forwards", easing: "ease-out" };
      if (extra) for (var k in extra) o[k] = extra[k];
      n.animate(frames, o);
    };
    anim(dark, [{ opacity: 0.85 }, { opacity: 0 }], LAND, 420);
    anim(glow, [{ opacity: 0 }, { opacity: 0.35 }], LAND + 100, 280);
    anim(spill, [{ opacity: 0 }, { opacity: 0.18 }], LAND + 140, 450);
    for (var j = 0; j < bulbs.length; j++) anim(bulbs[j], [{ opacity: 0 }, { opacity: 1 }], LAND + 60 + j * 38, 60);
    anim(screen, [{ opacity: 0 }, { opacity: 1 }, { opacity: 0.3 }, { opacity: 1 }], LAND + 300, 240);
    var bob = [{ transform: "translateY(0)" }, { transform: "translateY(-10px)" }, { transform: "translateY(0)" }];
    anim(figA, bob, LAND + 350, 300, { iterations: 2 });
    anim(figB, bob, LAND + 500, 300, { iterations: 2 });
    anim(bubble, [{ opacity: 0, transform: "scale(0.6)" }, { opacity: 1, transform: "scale(1)" }], LAND + 800, 220, {
      easing: "cubic-bezier(.3,1.6,.5,1)",
    });
    return true;
  }

  function restartBar() {
    if (!fill) return;
    fill.style.transition = "";
    fill.style.width = "";
    fill.removeAttribute("data-running");
    void fill.offsetWidth;
    fill.setAttribute("data-running", "");
  }

  function completeBar() {
    if (!fill) return;
    var w = "";
    try {
      w = getComputedStyle(fill).width;
    } catch (e) {}
    fill.removeAttribute("data-running");
    if (w) fill.style.width = w;
    void fill.offsetWidth;
    fill.style.transition = "width " + BAR_MS + "ms ease-out";
    fill.style.width = "100%";
  }

  function setLine(n, text) {
    if (!n) return;
    var t = typeof text === "string" ? text : "";
    n.textContent = t;
    if (t) n.removeAttribute("hidden");
    else n.setAttribute("hidden", "");
  }

  function start(withIntro) {
    try {
      introRan = draw(withIntro);
    } catch (e) {
      introRan = false;
    }
    introStart = Date.now();
    restartBar();
  }

  function show(label, extra) {
    cancelPending();
    if (typeof label === "string" && label) status.textContent = label;
    extra = extra || {};
    setLine(note, extra.note);
    setLine(version, extra.version);
    el.removeAttribute("data-fading");
    if (!visible) {
      visible = true;
      el.style.display = "";
      start(false);
    }
  }

  function hide() {
    if (!visible) return;
    cancelPending();
    var wait = introRan ? Math.max(0, MIN_SHOWN - (Date.now() - introStart)) : 0;
    later(function () {
      completeBar();
      later(function () {
        el.setAttribute("data-fading", "");
        later(function () {
          visible = false;
          el.style.display = "none";
          var art = document.getElementById("boot-splash-art");
          if (art) art.remove();
        }, GONE_AFTER_FADE_MS);
      }, BAR_MS);
    }, wait);
  }

  window.__corvelSplash = {
    show: show,
    hide: hide,
    isVisible: function () {
      return visible;
    },
  };
  start(true);
})();
