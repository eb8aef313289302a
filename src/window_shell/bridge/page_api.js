// The page's side of the script bridge: runs at document start in the main frame of every
// page. Calls go out as JSON text in a DOM event on the document, to the shell's relay in a
// script world that the page cannot reach; answers and events come back the same way.
(function () {
  "use strict";

  var CALL = "kelvorin-bridge:call";
  var ANSWER = "kelvorin-bridge:answer";
  var EVENT = "kelvorin-bridge:event";
  var RESIZED = "kelvorin://window-resized";
  var OPENED_URLS = "deep-link://new-url";
  var EXPOSE_GLOBAL = true;
  var DRAG_THRESHOLD_PX = 4;

  var pending = new Map(); // call id -> { resolve, reject }
  var handlers = new Map(); // handler id -> { event, handler }
  var nextId = 1;

  function read(event) {
    if (typeof event.detail !== "string") {
      return null;
    }
    try {
      return JSON.parse(event.detail);
    } catch (error) {
      return null;
    }
  }

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      var text = JSON.stringify({ id: id, command: command, args: args === undefined ? null : args });
      pending.set(id, { resolve: resolve, reject: reject });
      document.dispatchEvent(new CustomEvent(CALL, { detail: text }));
    });
  }

  document.addEventListener(ANSWER, function (event) {
    var answer = read(event);
    if (!answer || !pending.has(answer.id)) {
      return;
    }
    var call = pending.get(answer.id);
    pending.delete(answer.id);
    if (answer.ok) {
      call.resolve(answer.value);
    } else {
      call.reject(new Error(answer.error));
    }
  });

  document.addEventListener(EVENT, function (event) {
    var message = read(event);
    if (!message) {
      return;
    }
    handlers.forEach(function (entry) {
      if (entry.event !== message.event) {
        return;
      }
      try {
        entry.handler(message.payload, message.event);
      } catch (error) {
        console.error(error);
      }
    });
  });

  function forget(event, id) {
    if (!handlers.delete(id)) {
      return Promise.resolve();
    }
    return invoke("plugin:event|unlisten", { event: event, handler: id });
  }

  // Resolves with a function that ends this subscription.
  function listen(event, handler) {
    if (typeof handler !== "function") {
      return Promise.reject(new TypeError("the handler is not a function"));
    }
    var id = nextId++;
    handlers.set(id, { event: event, handler: handler });
    return invoke("plugin:event|listen", { event: event, handler: id }).then(
      function () {
        return function () {
          return forget(event, id);
        };
      },
      function (error) {
        handlers.delete(id);
        throw error;
      }
    );
  }

  function unlisten(event, handler) {
    var ends = [];
    handlers.forEach(function (entry, id) {
      if (entry.event === event && entry.handler === handler) {
        ends.push(forget(event, id));
      }
    });
    return Promise.all(ends).then(function () {});
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: event, payload: payload === undefined ? null : payload });
  }

  function emitTo(target, event, payload) {
    return invoke("plugin:event|emit_to", {
      target: target,
      event: event,
      payload: payload === undefined ? null : payload,
    });
  }

  function command(name) {
    return function () {
      return invoke(name);
    };
  }

  var currentWindow = Object.freeze({
    minimize: command("plugin:window|minimize"),
    toggleMaximize: command("plugin:window|toggle_maximize"),
    close: command("plugin:window|close"),
    isMaximized: command("plugin:window|is_maximized"),
    startDragging: command("plugin:window|start_dragging"),
    // The handler receives { width, height }, the new inner size in logical pixels.
    onResized: function (handler) {
      return listen(RESIZED, handler);
    },
  });

  // A primary-button press directly on an element marked data-drag-region (not on an
  // element inside it) moves the window once the pointer has travelled a few pixels with
  // the button held; starting the move at the press itself would swallow the second click
  // of a double click, which toggles maximise.
  var press = null;
  function ignore() {}

  window.addEventListener(
    "mousedown",
    function (event) {
      press = null;
      var target = event.composedPath()[0];
      if (event.button !== 0 || !(target instanceof Element) || !target.hasAttribute("data-drag-region")) {
        return;
      }
      if (event.detail === 2) {
        invoke("plugin:window|internal_toggle_maximize").catch(ignore);
        return;
      }
      press = { x: event.screenX, y: event.screenY };
    },
    true
  );
  window.addEventListener(
    "mousemove",
    function (event) {
      if (!press) {
        return;
      }
      if ((event.buttons & 1) === 0) {
        press = null;
        return;
      }
      if (
        Math.abs(event.screenX - press.x) < DRAG_THRESHOLD_PX &&
        Math.abs(event.screenY - press.y) < DRAG_THRESHOLD_PX
      ) {
        return;
      }
      press = null;
      invoke("plugin:window|start_dragging").catch(ignore);
    },
    true
  );
  window.addEventListener(
    "mouseup",
    function () {
      press = null;
    },
    true
  );

  if (!EXPOSE_GLOBAL) {
    return;
  }
  window.__KELVORIN_BRIDGE__ = Object.freeze({
    invoke: invoke,
    listen: listen,
    unlisten: unlisten,
    emit: emit,
    emitTo: emitTo,
    window: Object.freeze({
      current: function () {
        return currentWindow;
      },
    }),
    app: Object.freeze({
      name: command("plugin:app|name"),
      version: command("plugin:app|version"),
      identifier: command("plugin:app|identifier"),
    }),
    deepLink: Object.freeze({
      getCurrent: command("plugin:deep-link|get_current"),
      // The handler receives the list of URLs that the system asked the application to open.
      onOpenUrl: function (handler) {
        return listen(OPENED_URLS, handler);
      },
    }),
    opener: Object.freeze({
      // `app` names an application to open the URL with; leave it out for the default one.
      openUrl: function (url, app) {
        return invoke("plugin:opener|open_url", app === undefined ? { url: url } : { url: url, app: app });
      },
    }),
  });
})();
