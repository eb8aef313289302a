// The built-in pages as files: documents, element trees, glyphs and style sheets.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { parsePage, readStatic, openPage, STATIC_DIR, STATIC_URL } from "./harness.mjs";

const PAGES = ["splash.html", "splash-windows.html", "offline.html", "offline-windows.html"];
const VARIANTS = ["splash-windows.html", "offline-windows.html"];
const SVG_STROKE = {
  viewBox: "0 0 24 24",
  fill: "none",
  stroke: "currentColor",
  "stroke-width": "2",
  "stroke-linecap": "round",
  "stroke-linejoin": "round",
};

function attributes(element) {
  return Object.fromEntries([...element.attributes].map((a) => [a.name, a.value]));
}

function childTags(element) {
  return [...element.children].map((child) => child.tagName.toLowerCase());
}

test("the built-in pages use the page script and the app mark only by relative paths", () => {
  const files = readdirSync(STATIC_DIR).sort();
  for (const name of ["index.html", "shell-chrome.js", ...PAGES]) {
    assert.ok(files.includes(name), name);
  }
  for (const name of [...PAGES, "index.html", "shell-chrome.js"]) {
    const source = readStatic(name);
    assert.doesNotMatch(source, /:\/\//, `${name} names no absolute address`);
    assert.doesNotMatch(source, /<link|@import|@font-face|url\(/i, `${name} pulls in nothing else`);
  }
});

test("every page is an English document titled Kelvorin", () => {
  for (const name of PAGES) {
    const document = parsePage(name);
    assert.equal(document.doctype?.name, "html", name);
    assert.equal(document.documentElement.getAttribute("lang"), "en", name);
    assert.equal(document.title, "Kelvorin", name);
    assert.equal(document.querySelector("meta[charset]").getAttribute("charset"), "UTF-8", name);
    assert.equal(
      document.querySelector('meta[name="viewport"]').getAttribute("content"),
      "width=device-width, initial-scale=1.0",
      name
    );
    assert.equal(document.querySelectorAll("style").length, 1, name);
    assert.equal(document.head.querySelectorAll("script").length, 0, name);
  }
});

test("the placeholder is an empty page titled Kelvorin with only a comment", () => {
  const document = parsePage("index.html");
  assert.equal(document.doctype?.name, "html");
  assert.equal(document.documentElement.getAttribute("lang"), "en");
  assert.equal(document.title, "Kelvorin");
  assert.equal(document.querySelector("meta[charset]").getAttribute("charset"), "UTF-8");
  assert.equal(document.querySelectorAll("style, script, link, img").length, 0);
  const nodes = [...document.body.childNodes].filter((n) => !(n.nodeType === 3 && n.data.trim() === ""));
  assert.equal(nodes.length, 1);
  assert.equal(nodes[0].nodeType, 8, "a comment");
  assert.match(nodes[0].data, /placeholder/);
});

test("the scripts of each page, in order", () => {
  // [page, inline statements after the page script, or null for no script at all]
  const cases = [
    ["splash.html", null],
    ["splash-windows.html", ["window.KelvorinShell.bindWindowsTitlebar();"]],
    ["offline.html", ["window.KelvorinShell.bindOfflineRetry();"]],
    [
      "offline-windows.html",
      ["window.KelvorinShell.bindWindowsTitlebar();", "window.KelvorinShell.bindOfflineRetry();"],
    ],
    ["index.html", null],
  ];
  for (const [name, statements] of cases) {
    const document = parsePage(name);
    const scripts = [...document.querySelectorAll("script")];
    if (statements === null) {
      assert.equal(scripts.length, 0, name);
      continue;
    }
    assert.equal(scripts.length, 2, name);
    const [external, inline] = scripts;
    assert.equal(external.getAttribute("src"), "shell-chrome.js", name);
    assert.equal(inline.hasAttribute("src"), false, name);
    const lines = inline.textContent
      .split("\n")
      .map((line) => line.trim())
      .filter(Boolean);
    assert.deepEqual(lines, statements, name);
    // Both follow the shell, after every element that the script touches.
    const shell = document.querySelector(".shell");
    assert.equal(shell.nextElementSibling, external, name);
    assert.equal(external.nextElementSibling, inline, name);
    assert.equal(inline.nextElementSibling, null, name);
  }
});

// jsdom fetches no images without a canvas package, so the app mark is checked by its attribute.
const FETCHES = [
  ["splash.html", []],
  ["splash-windows.html", ["shell-chrome.js"]],
  ["offline.html", ["shell-chrome.js"]],
  ["offline-windows.html", ["shell-chrome.js"]],
  ["index.html", []],
];

for (const [name, files] of FETCHES) {
  test(`${name} fetches ${files.length ? files.join(", ") : "nothing"} from static/`, async (t) => {
    const page = await openPage(t, name, { bridge: {} });
    assert.deepEqual(
      page.requests,
      files.map((file) => STATIC_URL + file)
    );
  });
}

test("the plain pages begin with an empty 44-pixel drag strip", () => {
  for (const name of ["splash.html", "offline.html"]) {
    const document = parsePage(name);
    const shell = document.body.firstElementChild;
    assert.equal(shell.className, "shell", name);
    const strip = shell.firstElementChild;
    assert.equal(strip.tagName, "DIV", name);
    assert.deepEqual(attributes(strip), { class: "titlebar-drag", "data-drag-region": "", "aria-hidden": "true" }, name);
    assert.equal(strip.childNodes.length, 0, name);
    assert.equal(document.querySelector("header"), null, name);
    assert.equal(document.querySelectorAll("[data-drag-region]").length, 1, name);
  }
});

test("the variants draw a title bar with three buttons and their glyphs", () => {
  for (const name of VARIANTS) {
    const document = parsePage(name);
    const shell = document.body.firstElementChild;
    assert.equal(shell.className, "shell", name);
    const header = shell.firstElementChild;
    assert.equal(header.tagName, "HEADER", name);
    assert.equal(header.className, "titlebar", name);
    assert.deepEqual(childTags(header), ["div", "div"], name);

    const [strip, controls] = header.children;
    assert.deepEqual(attributes(strip), { class: "titlebar-drag", "data-drag-region": "", "aria-hidden": "true" }, name);
    assert.equal(strip.childNodes.length, 0, name);
    assert.equal(document.querySelectorAll("[data-drag-region]").length, 1, name);

    assert.equal(controls.className, "window-controls", name);
    assert.deepEqual(childTags(controls), ["button", "button", "button"], name);
    const [minimize, maximize, close] = controls.children;
    assert.deepEqual(attributes(minimize), { type: "button", id: "win-minimize", "aria-label": "Minimize" }, name);
    assert.deepEqual(attributes(maximize), { type: "button", id: "win-maximize", "aria-label": "Maximize" }, name);
    assert.deepEqual(
      attributes(close),
      { type: "button", id: "win-close", class: "close", "aria-label": "Close" },
      name
    );

    assert.deepEqual(childTags(maximize), ["span", "span"], name);
    const [maximizeGlyph, restoreGlyph] = maximize.children;
    assert.deepEqual(
      attributes(maximizeGlyph),
      { class: "maximize-glyph", id: "win-maximize-icon", "aria-hidden": "true" },
      name
    );
    assert.deepEqual(
      attributes(restoreGlyph),
      { class: "maximize-glyph is-hidden", id: "win-restore-icon", "aria-hidden": "true" },
      name
    );

    // [holder, shapes as tag and attributes]
    const glyphs = [
      [minimize, [["path", { d: "M5 12h14" }]]],
      [maximizeGlyph, [["rect", { x: "4", y: "4", width: "16", height: "16", rx: "2" }]]],
      [
        restoreGlyph,
        [
          ["rect", { x: "8", y: "8", width: "12", height: "12", rx: "2" }],
          ["path", { d: "M4 16V6a2 2 0 0 1 2-2h10" }],
        ],
      ],
      [
        close,
        [
          ["path", { d: "M18 6 6 18" }],
          ["path", { d: "m6 6 12 12" }],
        ],
      ],
    ];
    for (const [holder, shapes] of glyphs) {
      assert.deepEqual(childTags(holder), ["svg"], name);
      const svg = holder.firstElementChild;
      assert.deepEqual(attributes(svg), { ...SVG_STROKE, "aria-hidden": "true" }, `${name} ${holder.id}`);
      assert.deepEqual(
        [...svg.children].map((shape) => [shape.tagName, attributes(shape)]),
        shapes,
        `${name} ${holder.id}`
      );
    }
  }
});

test("the splash pages show the app mark and the spinner, and no text", () => {
  for (const name of ["splash.html", "splash-windows.html"]) {
    const document = parsePage(name);
    const main = document.querySelector(".shell > main");
    assert.equal(main.className, "boot-area", name);
    assert.equal(main.previousElementSibling.className, name === "splash.html" ? "titlebar-drag" : "titlebar");
    assert.equal(main.nextElementSibling, null, name);
    assert.deepEqual(childTags(main), ["div"], name);
    const boot = main.firstElementChild;
    assert.equal(boot.className, "boot", name);
    assert.deepEqual(childTags(boot), ["img", "div"], name);
    const [img, spinner] = boot.children;
    assert.deepEqual(attributes(img), { src: "splash-icon.png", alt: "", width: "80", height: "80" }, name);
    assert.deepEqual(attributes(spinner), { class: "spinner", role: "status", "aria-label": "Loading" }, name);
    assert.equal(spinner.childNodes.length, 0, name);
    assert.equal(document.body.textContent.replace(/window\.KelvorinShell\.\w+\(\);/g, "").trim(), "", name);
  }
});

test("the offline pages hold the signal, the texts, the dots and the button in order", () => {
  for (const name of ["offline.html", "offline-windows.html"]) {
    const document = parsePage(name);
    const main = document.querySelector(".shell > main");
    assert.equal(main.className, "offline-area", name);
    assert.equal(main.nextElementSibling, null, name);
    assert.deepEqual(childTags(main), ["div"], name);
    const offline = main.firstElementChild;
    assert.equal(offline.className, "offline", name);
    assert.deepEqual(childTags(offline), ["div", "h1", "p", "div", "button"], name);
    const [signal, title, body, reconnecting, button] = offline.children;

    assert.deepEqual(attributes(signal), { class: "signal", "aria-hidden": "true" }, name);
    assert.deepEqual(childTags(signal), ["span", "span", "span", "span"], name);
    const spans = [...signal.children];
    for (const ring of spans.slice(0, 3)) {
      assert.deepEqual(attributes(ring), { class: "ring" }, name);
      assert.equal(ring.childNodes.length, 0, name);
    }
    assert.deepEqual(attributes(spans[3]), { class: "icon" }, name);
    assert.deepEqual(childTags(spans[3]), ["svg"], name);

    assert.deepEqual(attributes(title), { id: "offline-title" }, name);
    assert.equal(title.textContent, "Disconnected from Kelvorin", name);
    assert.deepEqual(attributes(body), { id: "offline-body" }, name);
    assert.equal(body.childNodes.length, 0, name);

    assert.deepEqual(attributes(reconnecting), { class: "reconnecting" }, name);
    assert.deepEqual(childTags(reconnecting), ["span", "span"], name);
    const [line, dots] = reconnecting.children;
    assert.deepEqual(attributes(line), { id: "offline-reconnecting" }, name);
    assert.equal(line.childNodes.length, 0, name);
    assert.deepEqual(attributes(dots), { class: "dots", "aria-hidden": "true" }, name);
    assert.deepEqual(childTags(dots), ["i", "i", "i"], name);
    assert.ok([...dots.children].every((dot) => dot.childNodes.length === 0 && dot.attributes.length === 0));

    assert.deepEqual(attributes(button), { type: "button", class: "retry-button", id: "offline-retry" }, name);
    assert.equal(button.textContent, "Try again", name);
  }
});

// Parses an arc command "Mx ya r r 0 0 1 dx dy" into its end points and radius.
function parseArc(d) {
  const numbers = d.match(/-?\d*\.?\d+/g).map(Number);
  assert.match(d, /^M[\d. -]+a[\d. -]+$/, d);
  const [x, y, r, r2, rotation, large, sweep, dx, dy] = numbers;
  assert.equal(r, r2, d);
  assert.equal(rotation, 0, d);
  assert.equal(large, 0, d);
  assert.equal(sweep, 1, d);
  return { r, from: [x, y], to: [x + dx, y + dy] };
}

test("the signal glyph: a dot, three concentric arcs, the outer two open where the diagonal strikes", () => {
  for (const name of ["offline.html", "offline-windows.html"]) {
    const svg = parsePage(name).querySelector(".signal .icon svg");
    assert.deepEqual(attributes(svg), SVG_STROKE, name);
    const paths = [...svg.children];
    assert.ok(paths.every((p) => p.tagName === "path" && Object.keys(attributes(p)).join() === "d"), name);
    const ds = paths.map((p) => p.getAttribute("d"));

    assert.equal(ds[0], "M12 20h.01", "the dot at the bottom centre");
    assert.equal(ds[ds.length - 1], "m2 2 20 20", "the diagonal from corner to corner");

    const centre = [12, 20];
    const arcs = ds.slice(1, -1).map(parseArc);
    assert.deepEqual(
      arcs.map((arc) => arc.r),
      [5, 10, 10, 15, 15]
    );
    const angle = ([x, y]) => Math.atan2(x - centre[0], centre[1] - y);
    for (const arc of arcs) {
      for (const point of [arc.from, arc.to]) {
        assert.ok(Math.abs(Math.hypot(point[0] - centre[0], point[1] - centre[1]) - arc.r) < 0.02, `${arc.r}`);
      }
    }
    // Where y = x meets each circle above its centre.
    const crossing = (r) => {
      const x = 16 - Math.sqrt(8 * r * r - 256) / 4;
      return angle([x, x]);
    };
    const inner = arcs[0];
    assert.ok(Math.abs(angle(inner.from) + angle(inner.to)) < 0.01, "the inner arc is whole and symmetric");
    for (const r of [10, 15]) {
      const [left, right] = arcs.filter((arc) => arc.r === r);
      const cross = crossing(r);
      assert.ok(angle(left.from) < angle(left.to) && angle(left.to) < cross, `${r}: left segment ends before the stroke`);
      assert.ok(cross < angle(right.from) && angle(right.from) < angle(right.to), `${r}: right segment starts after it`);
      assert.ok(Math.abs(angle(left.from) + angle(right.to)) < 0.01, `${r}: the arc bows symmetrically upward`);
    }
  }
});

// Style sheets as maps: "selector" or "@media … selector" to "property: value" pairs.
function styleOf(document) {
  const rules = new Map();
  const keyframes = new Map();
  const norm = (text) => text.replace(/\s+/g, " ").trim();
  const declarations = (style) => {
    const out = {};
    for (let i = 0; i < style.length; i += 1) {
      const property = style[i];
      const important = style.getPropertyPriority(property) ? " !important" : "";
      out[property] = style.getPropertyValue(property) + important;
    }
    return out;
  };
  const walk = (list, prefix) => {
    for (const rule of list) {
      if (rule.type === 1) {
        const key = prefix + norm(rule.selectorText).replace(/ ?, ?/g, ", ");
        assert.ok(!rules.has(key), `one rule for ${key}`);
        rules.set(key, declarations(rule.style));
      } else if (rule.type === 4) {
        walk(rule.cssRules, `@media ${rule.media.mediaText} `);
      } else if (rule.type === 7) {
        const frames = {};
        for (const frame of rule.cssRules) {
          frames[norm(frame.keyText)] = declarations(frame.style);
        }
        keyframes.set(rule.name, frames);
      } else {
        assert.fail(`unexpected rule ${rule.cssText}`);
      }
    }
  };
  assert.equal(document.styleSheets.length, 1);
  walk(document.styleSheets[0].cssRules, "");
  return { rules, keyframes };
}

function table(rows) {
  return new Map(
    rows.map(([selector, text]) => [
      selector,
      Object.fromEntries(
        text
          .split(/;(?![^(]*\))/)
          .map((part) => part.trim())
          .filter(Boolean)
          .map((part) => {
            const colon = part.indexOf(":");
            return [part.slice(0, colon).trim(), part.slice(colon + 1).trim()];
          })
      ),
    ])
  );
}

const SPLASH_COMMON = [
  ["*", "margin: 0; padding: 0; box-sizing: border-box"],
  ["html, body", "width: 100%; height: 100%; background: #fafbfc; font-family: system-ui, sans-serif"],
  [".shell", "display: flex; flex-direction: column; width: 100%; height: 100%"],
  [".boot-area", "flex: 1; display: flex; align-items: center; justify-content: center; background: #fafbfc"],
  [".boot", "display: flex; flex-direction: column; align-items: center; gap: 24px"],
  [".boot img", "width: 80px; height: 80px"],
  [
    ".spinner",
    "width: 32px; height: 32px; border: 3px solid rgba(10, 22, 40, 0.12); border-top-color: #33ffb5; " +
      "border-radius: 50%; animation: spin 0.8s linear infinite",
  ],
];

const OFFLINE_COMMON = [
  ["*", "margin: 0; padding: 0; box-sizing: border-box"],
  [
    "html, body",
    "width: 100%; height: 100%; " +
      "background: radial-gradient(circle at 50% 36%, rgba(51, 255, 181, 0.09), transparent 55%), #0a1628; " +
      "font-family: system-ui, sans-serif; color: #ffffff",
  ],
  [".shell", "display: flex; flex-direction: column; width: 100%; height: 100%"],
  [".offline-area", "flex: 1; display: flex; align-items: center; justify-content: center; padding: 24px"],
  [
    ".offline",
    "display: flex; flex-direction: column; align-items: center; text-align: center; gap: 14px; max-width: 400px",
  ],
  [
    ".signal",
    "position: relative; width: 132px; height: 132px; display: flex; align-items: center; " +
      "justify-content: center; margin-bottom: 4px",
  ],
  [
    ".signal .ring",
    "position: absolute; inset: 0; border-radius: 50%; border: 1.5px solid rgba(51, 255, 181, 0.45); " +
      "animation: ringPulse 2.6s ease-out infinite; animation-fill-mode: backwards",
  ],
  [".signal .ring:nth-child(2)", "animation-delay: 0.85s"],
  [".signal .ring:nth-child(3)", "animation-delay: 1.7s"],
  [
    ".signal .icon",
    "position: relative; width: 60px; height: 60px; display: flex; align-items: center; justify-content: center; " +
      "border-radius: 50%; background: rgba(51, 255, 181, 0.12); color: #33ffb5; " +
      "animation: iconPulse 2.6s ease-in-out infinite",
  ],
  [".signal .icon svg", "width: 30px; height: 30px"],
  [".offline h1", "font-size: 23px; font-weight: 600; line-height: 1.25; letter-spacing: -0.01em"],
  [".offline p", "font-size: 15px; line-height: 1.55; color: #c8d0dc"],
  [
    ".reconnecting",
    "display: inline-flex; align-items: center; gap: 8px; margin-top: 2px; font-size: 13px; color: #8b97a6",
  ],
  [".dots", "display: inline-flex; gap: 4px"],
  [
    ".dots i",
    "width: 5px; height: 5px; border-radius: 50%; background: #33ffb5; animation: dotBlink 1.4s ease-in-out infinite",
  ],
  [".dots i:nth-child(2)", "animation-delay: 0.2s"],
  [".dots i:nth-child(3)", "animation-delay: 0.4s"],
  [
    ".retry-button",
    "margin-top: 12px; border: none; border-radius: 8px; background: #33ffb5; color: #0a1628; font-size: 15px; " +
      "font-weight: 600; padding: 12px 22px; cursor: pointer; transition: background 0.12s ease-out",
  ],
  [".retry-button:hover", "background: #00e69a"],
  [".retry-button:disabled", "opacity: 0.7; cursor: wait"],
  ["@media (prefers-reduced-motion: reduce) .signal .ring, .signal .icon, .dots i", "animation: none"],
  ["@media (prefers-reduced-motion: reduce) .signal .ring", "opacity: 0.25"],
];

// The title bar of the variants; its colours differ between light and dark pages.
function titlebarRows({ border, background, colour, hoverBackground, hoverColour }) {
  return [
    [
      ".titlebar",
      "flex: 0 0 40px; display: flex; flex-direction: row; align-items: stretch; " +
        `border-bottom: ${border}` +
        (background ? `; background: ${background}` : ""),
    ],
    [".titlebar-drag", "flex: 1; min-width: 0"],
    [".window-controls", "display: flex; flex-direction: row; align-items: stretch"],
    [
      ".window-controls button",
      "width: 46px; align-self: stretch; border: none; background: transparent; " +
        `color: ${colour}; cursor: pointer; display: inline-flex; align-items: center; justify-content: center; ` +
        "transition: background 0.12s ease-out, color 0.12s ease-out",
    ],
    [".window-controls button svg", "width: 16px; height: 16px"],
    [".maximize-glyph", "display: inline-flex; align-items: center; justify-content: center"],
    [".maximize-glyph.is-hidden", "display: none !important"],
    [".window-controls button:hover", `background: ${hoverBackground}; color: ${hoverColour}`],
    [".window-controls button.close:hover", "background: #e81123; color: #ffffff"],
  ];
}

const LIGHT_TITLEBAR = titlebarRows({
  border: "1px solid #e2e6eb",
  background: "#fafbfc",
  colour: "#4a5567",
  hoverBackground: "rgba(10, 22, 40, 0.06)",
  hoverColour: "#0a1628",
});

const DARK_TITLEBAR = titlebarRows({
  border: "1px solid rgba(255, 255, 255, 0.08)",
  colour: "rgba(255, 255, 255, 0.65)",
  hoverBackground: "rgba(255, 255, 255, 0.08)",
  hoverColour: "#ffffff",
});

const SPIN = { to: { transform: "rotate(360deg)" } };
const OFFLINE_KEYFRAMES = {
  ringPulse: {
    "0%": { transform: "scale(0.42)", opacity: "0.85" },
    "100%": { transform: "scale(1)", opacity: "0" },
  },
  iconPulse: {
    "0%,100%": { transform: "scale(1)" },
    "50%": { transform: "scale(1.07)" },
  },
  dotBlink: {
    "0%,100%": { opacity: "0.25", transform: "translateY(0)" },
    "50%": { opacity: "1", transform: "translateY(-2px)" },
  },
};

const STYLE_CASES = [
  ["splash.html", [...SPLASH_COMMON, [".titlebar-drag", "flex: 0 0 44px; min-height: 44px"]], { spin: SPIN }],
  ["splash-windows.html", [...SPLASH_COMMON, ...LIGHT_TITLEBAR], { spin: SPIN }],
  [
    "offline.html",
    [
      ...OFFLINE_COMMON,
      [".titlebar-drag", "flex: 0 0 44px; min-height: 44px; -webkit-app-region: drag; app-region: drag"],
    ],
    OFFLINE_KEYFRAMES,
  ],
  ["offline-windows.html", [...OFFLINE_COMMON, ...DARK_TITLEBAR], OFFLINE_KEYFRAMES],
];

for (const [name, rows, frames] of STYLE_CASES) {
  test(`${name}: the style sheet holds exactly its rules`, () => {
    const { rules, keyframes } = styleOf(parsePage(name));
    const expected = table(rows);
    assert.deepEqual([...rules.keys()].sort(), [...expected.keys()].sort());
    for (const [selector, declarations] of expected) {
      assert.deepEqual(rules.get(selector), declarations, selector);
    }
    assert.deepEqual(Object.fromEntries(keyframes), frames);
  });
}
