// Loads the real built-in pages into jsdom. Files come from static/ through a
// resource loader that refuses every other address, so a page can reach neither
// the network nor the rest of the disk.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { JSDOM, ResourceLoader, VirtualConsole } from "jsdom";
import { mock } from "node:test";
import jsdomUtils from "jsdom/lib/jsdom/living/generated/utils.js";

export const STATIC_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../static");
export const STATIC_URL = pathToFileURL(STATIC_DIR + path.sep).href;

export function readStatic(name) {
  return readFileSync(path.join(STATIC_DIR, name), "utf8");
}

class StaticOnlyLoader extends ResourceLoader {
  constructor(requests) {
    super();
    this.requests = requests;
  }

  fetch(url, options) {
    this.requests.push(url);
    if (!url.startsWith(STATIC_URL)) {
      return null;
    }
    return super.fetch(url, options);
  }
}

// Marks a language preference that the test leaves as jsdom has it.
export const DEFAULT_LANGUAGE = Symbol("default language");

// Loads static/<name> with its scripts running, and resolves once the page has
// fired its load event. `transform` may change the markup first (to take out an
// element); `bridge` becomes the bridge's global object; `language` replaces
// navigator.language (undefined stands for a browser that has none).
export async function loadPage(name, { language = DEFAULT_LANGUAGE, bridge, transform } = {}) {
  const requests = [];
  const errors = [];
  const state = { reloads: 0 };
  const virtualConsole = new VirtualConsole();
  virtualConsole.on("jsdomError", (error) => errors.push(error));
  virtualConsole.on("error", (message) => errors.push(message));

  let source = readStatic(name);
  if (transform) {
    const changed = transform(source);
    if (changed === source) {
      throw new Error(`the transform left ${name} unchanged`);
    }
    source = changed;
  }

  const dom = new JSDOM(source, {
    url: STATIC_URL + name,
    runScripts: "dangerously",
    resources: new StaticOnlyLoader(requests),
    virtualConsole,
    beforeParse(window) {
      if (language !== DEFAULT_LANGUAGE) {
        Object.defineProperty(window.navigator, "language", {
          configurable: true,
          get: () => language,
        });
      }
      if (bridge !== undefined) {
        window.__KELVORIN_BRIDGE__ = bridge;
      }
      // jsdom cannot navigate; counting the reloads is what the tests need.
      jsdomUtils.implForWrapper(window.location).reload = () => {
        state.reloads += 1;
      };
    },
  });

  await new Promise((resolve) => dom.window.addEventListener("load", resolve));

  return {
    dom,
    window: dom.window,
    document: dom.window.document,
    requests,
    errors,
    get reloads() {
      return state.reloads;
    },
    byId: (id) => dom.window.document.getElementById(id),
    close: () => dom.window.close(),
  };
}

// Parses a page without running any script: what it shows before the page
// script has run.
export function parsePage(name) {
  return new JSDOM(readStatic(name), { url: STATIC_URL + name }).window.document;
}

// Lets pending promise reactions run, also chains that cross from the page's
// realm into node's and back. setImmediate is never among the mocked timers.
export async function settled() {
  for (let i = 0; i < 5; i += 1) {
    await new Promise((resolve) => setImmediate(resolve));
  }
}

// A promise that the test settles by hand.
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// The bridge's global object as the page script expects it: invoke(command,
// args) answers with a promise, window.current() gives the current window.
// Every invoke call stays pending until the test settles it.
export function mockBridge({ win } = {}) {
  const calls = [];
  const bridge = {
    invoke: mock.fn((command, args) => {
      const call = { command, args, ...deferred() };
      calls.push(call);
      return call.promise;
    }),
    calls,
  };
  if (win) {
    bridge.window = { current: mock.fn(() => win) };
  }
  return bridge;
}

// A current-window object whose is-maximised answers come from `maximized`:
// a boolean, an Error (the query fails) or a function giving either.
export function mockWindow({ maximized = false, resize = true } = {}) {
  const resizeHandlers = [];
  const answer = () => {
    const value = typeof maximized === "function" ? maximized() : maximized;
    return value instanceof Error ? Promise.reject(value) : Promise.resolve(value);
  };
  const win = {
    minimize: mock.fn(() => Promise.resolve()),
    toggleMaximize: mock.fn(() => Promise.resolve()),
    close: mock.fn(() => Promise.resolve()),
    isMaximized: mock.fn(answer),
    startDragging: mock.fn(() => Promise.resolve()),
    resizeHandlers,
    setMaximized(value) {
      maximized = value;
    },
    fireResize() {
      for (const handler of resizeHandlers) {
        handler({ payload: { width: 800, height: 600 } });
      }
    },
  };
  if (resize) {
    win.onResized = mock.fn((handler) => {
      resizeHandlers.push(handler);
      return Promise.resolve(() => {});
    });
  }
  return win;
}

// Collects the unhandled promise rejections of one test.
export function watchUnhandledRejections() {
  const seen = [];
  const listener = (reason) => seen.push(reason);
  process.on("unhandledRejection", listener);
  return {
    seen,
    stop: () => process.off("unhandledRejection", listener),
  };
}

// Advances mocked time in small steps. jsdom re-arms an interval from inside the
// timer that just fired, and a single large tick would not reach the re-armed
// timer within the same tick.
export function advance(timers, ms, step = 100) {
  for (let passed = 0; passed < ms; passed += step) {
    timers.tick(Math.min(step, ms - passed));
  }
}

// loadPage for a test: time is mocked from before the load, so the page's own
// interval never runs on the real clock, and the page is closed when the test
// ends, also when it fails.
export async function openPage(t, name, options) {
  t.mock.timers.enable({ apis: ["setTimeout", "setInterval"] });
  const page = await loadPage(name, options);
  t.after(() => page.close());
  return page;
}
