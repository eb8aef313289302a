// The drawn title bar of the two pages made for windows without decorations.
import { test } from "node:test";
import assert from "node:assert/strict";
import { openPage, mockBridge, mockWindow, settled, advance, watchUnhandledRejections } from "./harness.mjs";

const TITLEBAR_PAGES = ["splash-windows.html", "offline-windows.html"];

function glyphState(page) {
  return {
    maximizeHidden: page.byId("win-maximize-icon").classList.contains("is-hidden"),
    restoreHidden: page.byId("win-restore-icon").classList.contains("is-hidden"),
    label: page.byId("win-maximize").getAttribute("aria-label"),
  };
}

const SHOWS_MAXIMIZE = { maximizeHidden: false, restoreHidden: true, label: "Maximize" };
const SHOWS_RESTORE = { maximizeHidden: true, restoreHidden: false, label: "Restore" };

async function open(t, name, options) {
  const rejections = watchUnhandledRejections();
  t.after(rejections.stop);
  const page = await openPage(t, name, options);
  page.rejections = rejections.seen;
  return page;
}

function clickAll(page) {
  for (const id of ["win-minimize", "win-maximize", "win-close"]) {
    page.byId(id).click();
  }
}

// [description, bridge's global object]
const WITHOUT_WINDOW = [
  ["no bridge", () => undefined],
  ["a bridge without a window module", () => mockBridge()],
  ["a bridge whose window module has no getter", () => ({ ...mockBridge(), window: {} })],
  ["a bridge whose getter is no function", () => ({ ...mockBridge(), window: { current: mockWindow() } })],
  ["a bridge whose getter gives no window", () => ({ ...mockBridge(), window: { current: () => null } })],
];

for (const name of TITLEBAR_PAGES) {
  for (const [description, makeBridge] of WITHOUT_WINDOW) {
    test(`${name}: with ${description} the title bar stays inert`, async (t) => {
      const page = await open(t, name, { bridge: makeBridge() });
      await settled();
      assert.deepEqual(glyphState(page), SHOWS_MAXIMIZE);
      clickAll(page);
      await settled();
      assert.deepEqual(glyphState(page), SHOWS_MAXIMIZE);
      assert.deepEqual(page.errors, []);
    });
  }

  // [description, is-maximised answer at load, expected glyphs]
  const AT_LOAD = [
    ["maximised", true, SHOWS_RESTORE],
    ["not maximised", false, SHOWS_MAXIMIZE],
    ["failing query", new Error("not allowed"), SHOWS_MAXIMIZE],
    ["answer that is no boolean", "yes", SHOWS_MAXIMIZE],
  ];

  for (const [description, maximized, expected] of AT_LOAD) {
    test(`${name}: at load a ${description} window shows ${expected.label}`, async (t) => {
      const win = mockWindow({ maximized });
      const page = await open(t, name, { bridge: mockBridge({ win }) });
      await settled();
      assert.equal(win.isMaximized.mock.callCount(), 1);
      assert.deepEqual(glyphState(page), expected);
      assert.deepEqual(page.errors, []);
      assert.deepEqual(page.rejections, []);
    });
  }

  test(`${name}: an is-maximised query that throws at once shows Maximize`, async (t) => {
    const win = mockWindow();
    win.isMaximized.mock.mockImplementation(() => {
      throw new Error("gone");
    });
    const page = await open(t, name, { bridge: mockBridge({ win }) });
    await settled();
    assert.deepEqual(glyphState(page), SHOWS_MAXIMIZE);
    assert.deepEqual(page.errors, []);
  });

  test(`${name}: a failing query after Restore brings back Maximize`, async (t) => {
    const win = mockWindow({ maximized: true });
    const page = await open(t, name, { bridge: mockBridge({ win }) });
    await settled();
    assert.deepEqual(glyphState(page), SHOWS_RESTORE);
    win.setMaximized(new Error("query failed"));
    win.fireResize();
    await settled();
    assert.deepEqual(glyphState(page), SHOWS_MAXIMIZE);
    assert.deepEqual(page.rejections, []);
  });

  test(`${name}: resize events follow a maximise and a restore done elsewhere`, async (t) => {
    const win = mockWindow({ maximized: false });
    const page = await open(t, name, { bridge: mockBridge({ win }) });
    await settled();
    assert.equal(win.onResized.mock.callCount(), 1, "one subscription");
    assert.deepEqual(glyphState(page), SHOWS_MAXIMIZE);

    // A double click on the drag strip, handled by the window shell.
    win.setMaximized(true);
    win.fireResize();
    await settled();
    assert.deepEqual(glyphState(page), SHOWS_RESTORE);

    win.setMaximized(false);
    win.fireResize();
    await settled();
    assert.deepEqual(glyphState(page), SHOWS_MAXIMIZE);
    assert.equal(win.isMaximized.mock.callCount(), 3);
  });

  test(`${name}: the buttons minimise, toggle maximise and close`, async (t) => {
    const win = mockWindow({ maximized: false });
    const page = await open(t, name, { bridge: mockBridge({ win }) });
    await settled();

    page.byId("win-minimize").click();
    assert.equal(win.minimize.mock.callCount(), 1);

    win.toggleMaximize.mock.mockImplementation(() => {
      win.setMaximized(true);
      return Promise.resolve();
    });
    page.byId("win-maximize").click();
    assert.equal(win.toggleMaximize.mock.callCount(), 1);
    await settled();
    assert.equal(win.isMaximized.mock.callCount(), 2, "queried again after the toggle");
    assert.deepEqual(glyphState(page), SHOWS_RESTORE);

    page.byId("win-close").click();
    assert.equal(win.close.mock.callCount(), 1);

    assert.equal(win.minimize.mock.callCount(), 1);
    assert.equal(win.toggleMaximize.mock.callCount(), 1);
    assert.deepEqual(page.errors, []);
  });

  test(`${name}: the query waits for the toggle to complete`, async (t) => {
    const win = mockWindow({ maximized: false });
    const page = await open(t, name, { bridge: mockBridge({ win }) });
    await settled();
    let finishToggle;
    win.toggleMaximize.mock.mockImplementation(() => new Promise((resolve) => (finishToggle = resolve)));
    page.byId("win-maximize").click();
    await settled();
    assert.equal(win.isMaximized.mock.callCount(), 1, "no query while the toggle is pending");
    win.setMaximized(true);
    finishToggle();
    await settled();
    assert.equal(win.isMaximized.mock.callCount(), 2);
    assert.deepEqual(glyphState(page), SHOWS_RESTORE);
  });

  test(`${name}: failing window operations are ignored, and no query follows a failed toggle`, async (t) => {
    const win = mockWindow({ maximized: false });
    win.minimize.mock.mockImplementation(() => Promise.reject(new Error("not allowed")));
    win.toggleMaximize.mock.mockImplementation(() => Promise.reject(new Error("not allowed")));
    win.close.mock.mockImplementation(() => {
      throw new Error("not allowed");
    });
    const page = await open(t, name, { bridge: mockBridge({ win }) });
    await settled();
    clickAll(page);
    await settled();
    assert.equal(win.minimize.mock.callCount(), 1);
    assert.equal(win.toggleMaximize.mock.callCount(), 1);
    assert.equal(win.close.mock.callCount(), 1);
    assert.equal(win.isMaximized.mock.callCount(), 1, "only the query at load");
    assert.deepEqual(glyphState(page), SHOWS_MAXIMIZE);
    assert.deepEqual(page.errors, []);
    assert.deepEqual(page.rejections, []);
  });

  test(`${name}: without resize events the query at load still happens`, async (t) => {
    const win = mockWindow({ maximized: true, resize: false });
    const page = await open(t, name, { bridge: mockBridge({ win }) });
    await settled();
    assert.deepEqual(glyphState(page), SHOWS_RESTORE);
    assert.deepEqual(page.errors, []);
  });

  test(`${name}: a refused resize subscription is ignored`, async (t) => {
    const win = mockWindow({ maximized: true });
    win.onResized.mock.mockImplementation(() => Promise.reject(new Error("listen not allowed")));
    const page = await open(t, name, { bridge: mockBridge({ win }) });
    await settled();
    assert.deepEqual(glyphState(page), SHOWS_RESTORE);
    assert.deepEqual(page.errors, []);
    assert.deepEqual(page.rejections, []);
  });

  for (const missing of ["win-maximize-icon", "win-restore-icon"]) {
    test(`${name}: without ${missing} neither glyphs nor label ever change`, async (t) => {
      const win = mockWindow({ maximized: true });
      const page = await open(t, name, {
        bridge: mockBridge({ win }),
        transform: (source) => source.replace(`id="${missing}"`, ""),
      });
      const [maximizeSpan, restoreSpan] = page.document.querySelectorAll(".maximize-glyph");
      const classesOf = () => [maximizeSpan.className, restoreSpan.className];
      const before = classesOf();
      await settled();
      assert.equal(win.isMaximized.mock.callCount(), 1);
      assert.deepEqual(classesOf(), before);
      assert.equal(page.byId("win-maximize").getAttribute("aria-label"), "Maximize");

      win.setMaximized(false);
      win.fireResize();
      page.byId("win-maximize").click();
      await settled();
      assert.deepEqual(classesOf(), before);
      assert.equal(page.byId("win-maximize").getAttribute("aria-label"), "Maximize");
      assert.deepEqual(page.errors, []);
    });
  }

  test(`${name}: without the maximise button the glyphs still follow the window`, async (t) => {
    const win = mockWindow({ maximized: true });
    const page = await open(t, name, {
      bridge: mockBridge({ win }),
      transform: (source) => source.replace('id="win-maximize"', ""),
    });
    await settled();
    assert.equal(page.byId("win-maximize-icon").classList.contains("is-hidden"), true);
    assert.equal(page.byId("win-restore-icon").classList.contains("is-hidden"), false);
    assert.deepEqual(page.errors, []);
  });

  for (const missing of ["win-minimize", "win-close"]) {
    test(`${name}: without ${missing} the other buttons are still wired`, async (t) => {
      const win = mockWindow({ maximized: false });
      const page = await open(t, name, {
        bridge: mockBridge({ win }),
        transform: (source) => source.replace(`id="${missing}"`, ""),
      });
      await settled();
      page.byId("win-maximize").click();
      await settled();
      assert.equal(win.toggleMaximize.mock.callCount(), 1);
      const other = missing === "win-minimize" ? "win-close" : "win-minimize";
      page.byId(other).click();
      assert.equal((other === "win-close" ? win.close : win.minimize).mock.callCount(), 1);
      assert.deepEqual(page.errors, []);
    });
  }

  test(`${name}: the script starts no window drag from the strip`, async (t) => {
    const win = mockWindow({ maximized: false });
    const page = await open(t, name, { bridge: mockBridge({ win }) });
    await settled();
    const strip = page.document.querySelector(".titlebar-drag");
    const { MouseEvent } = page.window;
    for (const type of ["mousedown", "mouseup", "click", "mousedown", "mouseup", "click", "dblclick"]) {
      strip.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, detail: 2 }));
    }
    await settled();
    assert.equal(win.startDragging.mock.callCount(), 0);
    assert.equal(win.toggleMaximize.mock.callCount(), 0);
    assert.equal(win.minimize.mock.callCount(), 0);
    assert.equal(win.close.mock.callCount(), 0);
  });
}

test("offline-windows.html runs both the title bar and the retry loop", async (t) => {
  const win = mockWindow({ maximized: true });
  const bridge = mockBridge({ win });
  const page = await open(t, "offline-windows.html", { bridge });
  await settled();
  assert.deepEqual(glyphState(page), SHOWS_RESTORE);
  assert.equal(bridge.calls.length, 0);
  advance(t.mock.timers, 5000);
  assert.equal(bridge.calls.length, 1);
  assert.equal(bridge.calls[0].command, "retry_connect");
});
