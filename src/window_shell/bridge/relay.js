// The shell's relay: runs at document start in the top frame only, in a script world of
// its own. The page's scripts and its frames cannot see this world, so this script alone
// reaches the native handler, and it tells the shell which document is calling: its URL
// and its origin, which a sandbox makes opaque ("null") whatever the URL.
(function () {
  "use strict";
  if (window.top !== window) {
    return;
  }
  var handler = window.webkit.messageHandlers.kelvorinBridge;
  // The shell handles each message it receives on its UI thread, before input and drawing.
  // Only MAX_IN_FLIGHT calls of this document are on their way at any time, so that a page
  // that calls in a loop never holds that thread for more than a few of them at once, and
  // a navigation's own messages never queue behind thousands of calls. Further calls wait
  // here, in order; past MAX_WAITING the page is calling faster than it is answered, and a
  // call is rejected at once rather than kept without bound.
  var MAX_IN_FLIGHT = 32;
  var MAX_WAITING = 1024;
  var inFlight = 0;
  var waiting = new Array(MAX_WAITING); // a ring of call texts, oldest at `head`
  var head = 0;
  var count = 0;

  function tell(type, text) {
    document.dispatchEvent(new CustomEvent(type, { detail: text }));
  }

  function settled() {
    inFlight--;
    if (count > 0) {
      var text = waiting[head];
      waiting[head] = undefined;
      head = (head + 1) % MAX_WAITING;
      count--;
      post(text);
    }
  }

  function post(text) {
    inFlight++;
    handler.postMessage({ page: location.href, origin: self.origin, call: text }).then(
      function (answer) {
        settled();
        tell("kelvorin-bridge:answer", answer);
      },
      function () {
        // The shell always answers with text; a failure here means the page is going away.
        settled();
      }
    );
  }

  // The refusal of a call that found the queue full, in the shell's answer form, with the
  // call's id when it can be read so that the rejection reaches its caller.
  function refusal(text) {
    var id = null;
    var what = "call";
    try {
      var call = JSON.parse(text);
      if (call && (typeof call.id === "number" || typeof call.id === "string")) {
        id = call.id;
      }
      if (call && typeof call.command === "string") {
        what = "command " + call.command;
      }
    } catch (error) {
      // Not JSON: the rejection goes out without an id, as the shell's would.
    }
    return JSON.stringify({
      id: id,
      ok: false,
      error: what + " refused: too many calls are waiting for an answer",
    });
  }

  document.addEventListener("kelvorin-bridge:call", function (event) {
    var text = event.detail;
    if (typeof text !== "string") {
      return;
    }
    if (inFlight < MAX_IN_FLIGHT) {
      post(text);
    } else if (count < MAX_WAITING) {
      waiting[(head + count) % MAX_WAITING] = text;
      count++;
    } else {
      // Answered after the caller's dispatch returns, as every answer is.
      Promise.resolve().then(function () {
        tell("kelvorin-bridge:answer", refusal(text));
      });
    }
  });

  // The shell calls this, in this world, to hand an event to the page's listeners.
  globalThis.__kelvorinRelayDeliver = function (text) {
    tell("kelvorin-bridge:event", text);
  };
})();
