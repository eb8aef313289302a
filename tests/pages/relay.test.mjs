// The bridge's relay and the page API together in one jsdom window, with the shell's
// message handler replaced by one that keeps every posted call until the test answers it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { JSDOM } from "jsdom";
import { deferred, settled } from "./harness.mjs";

const BRIDGE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../src/window_shell/bridge");
const RELAY = readFileSync(path.join(BRIDGE_DIR, "relay.js"), "utf8");
const PAGE_API = readFileSync(path.join(BRIDGE_DIR, "page_api.js"), "utf8");

// What the relay lets through, as the shell receives it: UTF-8 bytes of the call's text.
const MAX_CALL_BYTES = (1 << 20) + 4096;
const MAX_IN_FLIGHT_BYTES = 1 << 20;
const TOO_LARGE = "malformed call: the call is larger than 1 MiB";
const PAGE_URL = "https://app.example/page";

function openBridge(t) {
  const dom = new JSDOM("<!doctype html>", { url: PAGE_URL, runScripts: "outside-only" });
  t.after(() => dom.window.close());
  const posted = [];
  dom.window.webkit = {
    messageHandlers: {
      kelvorinBridge: {
        postMessage(message) {
          const reply = deferred();
          posted.push({ message, call: JSON.parse(message.call), reply });
          return reply.promise;
        },
      },
    },
  };
  dom.window.eval(RELAY);
  dom.window.eval(PAGE_API);
  const bridge = dom.window.__KELVORIN_BRIDGE__;
  // Settles each call as the shell would; `answer` gives the value for a call.
  const answerAll = (answer = (call) => call.id) => {
    for (const entry of posted.splice(0)) {
      entry.reply.resolve(JSON.stringify({ id: entry.call.id, ok: true, value: answer(entry.call) }));
    }
  };
  const outcome = (promise) =>
    promise.then(
      (value) => ({ value }),
      (error) => ({ error: error.message })
    );
  return { dom, bridge, posted, answerAll, outcome };
}

// A call text of exactly `bytes` UTF-8 bytes, its arguments made of `unit` repeated.
function callOfBytes(id, bytes, unit) {
  const shell = JSON.stringify({ id, command: "retry_connect", args: { a: "" } });
  const unitBytes = Buffer.byteLength(unit, "utf8");
  const room = bytes - shell.length;
  return shell.replace('"a":""', `"a":"${unit.repeat(Math.floor(room / unitBytes))}${"x".repeat(room % unitBytes)}"`);
}

// [description, argument text, refused]: the limit is on UTF-8 bytes, which JavaScript's
// length (UTF-16 code units) undercounts for everything past ASCII.
const SIZES = [
  ["ASCII at the limit", (id) => callOfBytes(id, MAX_CALL_BYTES, "x"), false],
  ["ASCII one byte over", (id) => callOfBytes(id, MAX_CALL_BYTES + 1, "x"), true],
  ["two-byte letters at the limit", (id) => callOfBytes(id, MAX_CALL_BYTES, "é"), false],
  ["two-byte letters one byte over", (id) => callOfBytes(id, MAX_CALL_BYTES + 1, "é"), true],
  ["three-byte letters, well under the limit in length", (id) => callOfBytes(id, MAX_CALL_BYTES + 2, "語"), true],
  ["surrogate pairs one byte over", (id) => callOfBytes(id, MAX_CALL_BYTES + 1, "😀"), true],
  ["lone surrogates (three bytes each) over", (id) => callOfBytes(id, MAX_CALL_BYTES + 3, "\ud800"), true],
  ["15 MB", (id) => callOfBytes(id, 15000000, "x"), true],
];

for (const [description, makeText, refused] of SIZES) {
  test(`relay: a call of ${description} is ${refused ? "refused in the page" : "posted"}`, async (t) => {
    const { dom, posted } = openBridge(t);
    const answers = [];
    dom.window.document.addEventListener("kelvorin-bridge:answer", (event) => answers.push(JSON.parse(event.detail)));
    const text = makeText(7);
    dom.window.document.dispatchEvent(new dom.window.CustomEvent("kelvorin-bridge:call", { detail: text }));
    await settled();
    if (refused) {
      assert.equal(posted.length, 0);
      // The id is read from the start of the text, so the rejection reaches its caller.
      assert.deepEqual(answers, [{ id: 7, ok: false, error: TOO_LARGE }]);
    } else {
      assert.equal(posted.length, 1);
      assert.equal(posted[0].message.call, text);
      assert.deepEqual(answers, []);
    }
  });
}

test("relay: invoke and emit with arguments over the limit reject at once, and the page goes on", async (t) => {
  const { bridge, posted, answerAll, outcome } = openBridge(t);
  const big = "x".repeat(MAX_CALL_BYTES);
  const results = [
    outcome(bridge.invoke("retry_connect", { big })),
    outcome(bridge.emit("some-event", big)),
    outcome(bridge.emitTo("main", "some-event", { big })),
    outcome(bridge.invoke("retry_connect", { n: 1 })),
  ];
  await settled();
  assert.deepEqual(
    posted.map((entry) => entry.call.args),
    [{ n: 1 }]
  );
  answerAll(() => "done");
  assert.deepEqual(await Promise.all(results), [
    { error: TOO_LARGE },
    { error: TOO_LARGE },
    { error: TOO_LARGE },
    { value: "done" },
  ]);
});

// [text, the id its refusal carries]: only an id at the start of the text is read.
const IDS = [
  ['{"id":12,"command":"c","args":"', 12],
  [' \n{ "id" : -3 ,"command":"c","args":"', -3],
  ['{"id":"opener-1","command":"c","args":"', "opener-1"],
  ['{"id":"a\\"b","command":"c","args":"', 'a"b'],
  ['{"id":1.5,"command":"c","args":"', null],
  ['{"id":01,"command":"c","args":"', null],
  ['{"id":"\\q","command":"c","args":"', null],
  ['{"command":"c","id":4,"args":"', null],
  ["not json ", null],
];

test("relay: the refusal of a call over the limit carries the id at its start, or none", async (t) => {
  const { dom, posted } = openBridge(t);
  const answers = [];
  dom.window.document.addEventListener("kelvorin-bridge:answer", (event) => answers.push(JSON.parse(event.detail).id));
  for (const [start] of IDS) {
    const detail = start + "x".repeat(MAX_CALL_BYTES) + '"}';
    dom.window.document.dispatchEvent(new dom.window.CustomEvent("kelvorin-bridge:call", { detail }));
  }
  await settled();
  assert.equal(posted.length, 0);
  assert.deepEqual(answers, IDS.map(([, id]) => id));
});

test("relay: the bytes under way are bounded, and waiting calls go out in order as answers come", async (t) => {
  const { bridge, posted, answerAll, outcome } = openBridge(t);
  // 300 kB each: three fit the budget, a fourth would pass it.
  const args = (n) => ({ n, data: "x".repeat(300000) });
  const results = [];
  for (let n = 0; n < 8; n += 1) results.push(outcome(bridge.invoke("retry_connect", args(n))));
  // A small call waits behind the large ones: calls keep their order.
  results.push(outcome(bridge.invoke("retry_connect", { n: 8 })));
  await settled();
  const underWay = () => posted.map((entry) => entry.call.args.n);
  const bytes = () =>
    posted.reduce((sum, entry) => sum + Buffer.byteLength(entry.message.call) + entry.message.page.length, 0);
  assert.deepEqual(underWay(), [0, 1, 2]);
  assert.ok(bytes() <= MAX_IN_FLIGHT_BYTES);
  const seen = [];
  while (posted.length > 0) {
    seen.push(...underWay());
    answerAll((call) => call.args.n);
    await settled();
    assert.ok(bytes() <= MAX_IN_FLIGHT_BYTES, `${bytes()} bytes under way`);
  }
  assert.deepEqual(seen, [0, 1, 2, 3, 4, 5, 6, 7, 8]);
  assert.deepEqual(
    await Promise.all(results),
    [0, 1, 2, 3, 4, 5, 6, 7, 8].map((n) => ({ value: n }))
  );
});

test("relay: a call larger than the room left waits, while one call always goes alone", async (t) => {
  const { bridge, posted, answerAll } = openBridge(t);
  bridge.invoke("retry_connect", { data: "x".repeat(1 << 20) });
  bridge.invoke("retry_connect", { data: "x".repeat(1 << 20) });
  await settled();
  assert.equal(posted.length, 1);
  answerAll();
  await settled();
  assert.equal(posted.length, 1);
});

test("relay: past the bytes that may wait, calls are rejected at once and nothing goes unanswered", async (t) => {
  const { dom, posted, answerAll } = openBridge(t);
  const answers = [];
  dom.window.document.addEventListener("kelvorin-bridge:answer", (event) => answers.push(JSON.parse(event.detail)));
  // One text of 1 MiB dispatched again and again: the page holds it once, the relay's
  // queue would hold it as many times.
  const text = callOfBytes(1, 1 << 20, "x");
  for (let i = 0; i < 80; i += 1) {
    dom.window.document.dispatchEvent(new dom.window.CustomEvent("kelvorin-bridge:call", { detail: text }));
  }
  await settled();
  // One under way (a second would pass the budget), 64 MiB waiting, the rest refused.
  assert.equal(posted.length, 1);
  assert.equal(answers.length, 80 - 1 - 64);
  for (const answer of answers) {
    assert.deepEqual(answer, {
      id: 1,
      ok: false,
      error: "command retry_connect refused: too many calls are waiting for an answer",
    });
  }
  for (let round = 0; round < 65; round += 1) {
    answerAll();
    await settled();
  }
  assert.equal(posted.length, 0);
  assert.equal(answers.length, 80);
});

// Each document's relay names it in every call it posts, and takes only the events that
// name it: an event on its way to a document the window has left reaches no page after it.
test("relay: events reach only the document that their name stands for", async (t) => {
  const pages = [openBridge(t), openBridge(t)];
  const seen = pages.map(() => []);
  const names = [];
  for (const [i, { dom, bridge, posted, answerAll }] of pages.entries()) {
    dom.window.document.addEventListener("kelvorin-bridge:event", (event) => seen[i].push(JSON.parse(event.detail)));
    const listening = bridge.listen("x", () => {});
    bridge.invoke("retry_connect");
    await settled();
    const ids = new Set(posted.map((entry) => entry.message.document));
    assert.equal(ids.size, 1);
    names.push([...ids][0]);
    assert.match(names[i], /^[0-9a-f]{32}$/);
    answerAll();
    await listening;
  }
  assert.notEqual(names[0], names[1]);
  const text = JSON.stringify({ event: "x", payload: 1 });
  for (const [name, to, delivered] of [
    [names[0], 0, true],
    [names[0], 1, false],
    [names[1], 1, true],
    ["", 0, false],
    [undefined, 1, false],
  ]) {
    const before = seen[to].length;
    pages[to].dom.window.eval("__kelvorinRelayDeliver")(name, text);
    assert.equal(seen[to].length - before, delivered ? 1 : 0, `${name} in page ${to}`);
  }
});

// The name is drawn at the document's first call; before it the document has subscribed to
// nothing, so no delivery reaches it, whatever name it carries.
test("relay: a document that has not called takes no event, and its first call names it", async (t) => {
  const { dom, bridge, posted, answerAll } = openBridge(t);
  const seen = [];
  dom.window.document.addEventListener("kelvorin-bridge:event", (event) => seen.push(event.detail));
  const deliver = dom.window.eval("__kelvorinRelayDeliver");
  const text = JSON.stringify({ event: "x", payload: 1 });
  for (const name of [undefined, null, "", "null"]) deliver(name, text);
  assert.equal(seen.length, 0);
  bridge.invoke("retry_connect");
  await settled();
  const name = posted[0].message.document;
  assert.match(name, /^[0-9a-f]{32}$/);
  answerAll();
  await settled();
  bridge.invoke("retry_connect");
  await settled();
  assert.equal(posted[0].message.document, name);
  deliver(name, text);
  assert.equal(seen.length, 1);
});
