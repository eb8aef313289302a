// The offline pages' retry loop: the button and the automatic retry every 5000 ms.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadPage, openPage, mockBridge, mockWindow, settled, advance, watchUnhandledRejections } from "./harness.mjs";

const OFFLINE_PAGES = ["offline.html", "offline-windows.html"];

for (const name of OFFLINE_PAGES) {
  test(`${name}: the first automatic retry comes 5000 ms after load, none at load`, async (t) => {
    const bridge = mockBridge();
    const page = await openPage(t, name, { bridge });
    await settled();
    assert.equal(bridge.calls.length, 0);
    advance(t.mock.timers, 4999, 1);
    assert.equal(bridge.calls.length, 0);
    t.mock.timers.tick(1);
    assert.equal(bridge.calls.length, 1);
    assert.equal(bridge.calls[0].command, "retry_connect");
    assert.equal(bridge.calls[0].args, undefined);
    assert.equal(page.byId("offline-retry").disabled, false, "a tick leaves the button alone");
  });
}

test("automatic retries are not serialised and never stop", async (t) => {
  const bridge = mockBridge();
  const page = await openPage(t, "offline.html", { bridge });
  advance(t.mock.timers, 15000);
  // Three calls while none has answered.
  assert.equal(bridge.calls.length, 3);
  bridge.calls[0].resolve(false);
  bridge.calls[1].reject(new Error("refused by the access table"));
  bridge.calls[2].resolve(true);
  await settled();
  advance(t.mock.timers, 60000);
  assert.equal(bridge.calls.length, 15);
  assert.ok(bridge.calls.every((call) => call.command === "retry_connect"));
  assert.equal(page.reloads, 0);
  assert.deepEqual(page.errors, []);
});

// [description, how the button's own call settles]
const OUTCOMES = [
  ["answers true", (call) => call.resolve(true)],
  ["answers false", (call) => call.resolve(false)],
  ["answers something that is no boolean", (call) => call.resolve({ ok: true })],
  ["fails", (call) => call.reject(new Error("command not allowed"))],
  ["fails with no reason", (call) => call.reject(undefined)],
];

for (const [description, settle] of OUTCOMES) {
  test(`a press disables the button until its call ${description}`, async (t) => {
    const rejections = watchUnhandledRejections();
    t.after(rejections.stop);
    const bridge = mockBridge();
    const page = await openPage(t, "offline.html", { bridge });
    const button = page.byId("offline-retry");

    button.click();
    assert.equal(button.disabled, true);
    assert.equal(bridge.calls.length, 1);
    assert.equal(bridge.calls[0].command, "retry_connect");
    assert.equal(bridge.calls[0].args, undefined);

    // A disabled button takes no second press.
    button.click();
    assert.equal(bridge.calls.length, 1);

    await settled();
    assert.equal(button.disabled, true, "still waiting for the answer");

    settle(bridge.calls[0]);
    await settled();
    assert.equal(button.disabled, false);

    // The loop goes on after the press, whatever its outcome.
    advance(t.mock.timers, 5000);
    assert.equal(bridge.calls.length, 2);
    assert.deepEqual(page.errors, []);
    assert.deepEqual(rejections.seen, []);
  });
}

test("a bridge that throws at once counts as a failed call", async (t) => {
  const bridge = mockBridge();
  bridge.invoke.mock.mockImplementation(() => {
    throw new Error("bridge gone");
  });
  const page = await openPage(t, "offline.html", { bridge });
  const button = page.byId("offline-retry");
  button.click();
  assert.equal(button.disabled, true);
  await settled();
  assert.equal(button.disabled, false);
  advance(t.mock.timers, 10000);
  assert.equal(bridge.invoke.mock.callCount(), 3);
  assert.equal(page.reloads, 0);
  assert.deepEqual(page.errors, []);
});

test("a press while a timer call is pending starts a second call", async (t) => {
  const bridge = mockBridge();
  const page = await openPage(t, "offline.html", { bridge });
  const button = page.byId("offline-retry");

  advance(t.mock.timers, 5000);
  assert.equal(bridge.calls.length, 1);
  assert.equal(button.disabled, false, "a timer call does not disable the button");

  button.click();
  assert.equal(bridge.calls.length, 2);
  assert.equal(button.disabled, true);

  // The timer's answer is not the button's.
  bridge.calls[0].resolve(false);
  await settled();
  assert.equal(button.disabled, true);

  bridge.calls[1].resolve(false);
  await settled();
  assert.equal(button.disabled, false);
});

test("a tick while the button's call is pending calls again and keeps the button disabled", async (t) => {
  const bridge = mockBridge();
  const page = await openPage(t, "offline.html", { bridge });
  const button = page.byId("offline-retry");

  advance(t.mock.timers, 4000);
  button.click();
  advance(t.mock.timers, 1000);
  assert.equal(bridge.calls.length, 2);
  assert.equal(button.disabled, true);

  bridge.calls[1].resolve(false);
  await settled();
  assert.equal(button.disabled, true, "the tick's answer does not enable the button");

  bridge.calls[0].resolve(false);
  await settled();
  assert.equal(button.disabled, false);
});

test("the timer keeps its 5000 ms rhythm from binding, not from a press", async (t) => {
  const bridge = mockBridge();
  const page = await openPage(t, "offline.html", { bridge });
  advance(t.mock.timers, 3000);
  page.byId("offline-retry").click();
  assert.equal(bridge.calls.length, 1);
  advance(t.mock.timers, 1999, 1);
  assert.equal(bridge.calls.length, 1);
  t.mock.timers.tick(1);
  assert.equal(bridge.calls.length, 2);
});

// [description, bridge's global object]
const WITHOUT_COMMAND_CALL = [
  ["no bridge", undefined],
  ["a bridge without a command call", {}],
  ["a bridge whose command call is no function", { invoke: "retry_connect" }],
  ["a bridge with only a window module", { window: { current: () => mockWindow() } }],
];

for (const [description, bridge] of WITHOUT_COMMAND_CALL) {
  test(`with ${description} every retry reloads the page`, async (t) => {
    const page = await openPage(t, "offline.html", { bridge });
    const button = page.byId("offline-retry");
    await settled();
    assert.equal(page.reloads, 0, "no reload at load");

    advance(t.mock.timers, 4999, 1);
    assert.equal(page.reloads, 0);
    t.mock.timers.tick(1);
    assert.equal(page.reloads, 1);

    button.click();
    assert.equal(page.reloads, 2, "a press reloads at once");
    await settled();
    assert.equal(button.disabled, false);

    advance(t.mock.timers, 5000);
    assert.equal(page.reloads, 3);
    assert.deepEqual(page.errors, []);
  });
}

test("a page without offline-retry makes no retry at all", async (t) => {
  const bridge = mockBridge();
  const page = await openPage(t, "offline.html", {
    bridge,
    transform: (source) => source.replace('id="offline-retry"', ""),
  });
  page.document.querySelector(".retry-button").click();
  advance(t.mock.timers, 30000);
  await settled();
  assert.equal(bridge.calls.length, 0);
  assert.equal(page.reloads, 0);
  assert.deepEqual(page.errors, []);
});

test("a page without offline-retry and without a bridge never reloads", async (t) => {
  const page = await openPage(t, "offline.html", {
    transform: (source) => source.replace('id="offline-retry"', ""),
  });
  advance(t.mock.timers, 30000);
  assert.equal(page.reloads, 0);
});

test("on the drawn-title-bar page the retries go on without the window operations", async (t) => {
  const bridge = mockBridge();
  const page = await openPage(t, "offline-windows.html", { bridge });
  page.byId("win-close").click();
  page.byId("win-maximize").click();
  advance(t.mock.timers, 10000);
  assert.equal(bridge.calls.length, 2);
  page.byId("offline-retry").click();
  assert.equal(bridge.calls.length, 3);
  assert.deepEqual(page.errors, []);
});

test("the splash pages never call retry_connect", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout", "setInterval"] });
  for (const name of ["splash.html", "splash-windows.html"]) {
    const bridge = mockBridge({ win: mockWindow() });
    const page = await loadPage(name, { bridge });
    t.after(() => page.close());
    advance(t.mock.timers, 30000);
    await settled();
    assert.equal(bridge.calls.length, 0, name);
    assert.equal(page.reloads, 0, name);
  }
});
