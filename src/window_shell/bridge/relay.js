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
  // Only MAX_IN_FLIGHT calls of this document, together at most MAX_IN_FLIGHT_BYTES, are on
  // their way at any time, so that a page that calls in a loop never holds that thread for
  // more than a few of them at once, and a navigation's own messages never queue behind
  // thousands of calls or megabytes of arguments. A call larger than the budget still goes
  // alone. Further calls wait here, in order; past MAX_WAITING calls or MAX_WAITING_BYTES the
  // page is calling faster than it is answered, and a call is rejected at once rather than
  // kept without bound.
  var MAX_IN_FLIGHT = 32;
  var MAX_IN_FLIGHT_BYTES = 1048576; // 1 MiB
  var MAX_WAITING = 1024;
  var MAX_WAITING_BYTES = 67108864; // 64 MiB
  // The shell refuses a call whose text takes more than this many bytes (its
  // MAX_MESSAGE_BYTES, 1 MiB of arguments and 4 KiB for the rest). Such a call is refused
  // here, before the shell's process has to receive and copy it.
  var MAX_CALL_BYTES = 1052672;
  var TOO_LARGE = "malformed call: the call is larger than 1 MiB";
  // This document's own name, sent with every call. The shell tags each event it delivers
  // with the name of the document that subscribed, and an event that arrives after the
  // window has moved on to another document (it was on its way while the page left) is
  // dropped here instead of reaching a page that never asked for it. The name is drawn at
  // the document's first call: a document that never calls (the splash page, unless it is
  // dragged) has subscribed to nothing and takes no event, and the engine does not run its
  // typed-array and random-number code for it. The page cannot reach this world's crypto,
  // so drawing the name late is as safe as drawing it at once.
  var documentId = null;

  function documentName() {
    if (documentId === null) {
      var words = new Uint32Array(4);
      crypto.getRandomValues(words);
      var id = "";
      for (var i = 0; i < words.length; i++) {
        id += ("0000000" + words[i].toString(16)).slice(-8);
      }
      documentId = id;
    }
    return documentId;
  }
  var inFlight = 0;
  var bytesInFlight = 0;
  // A ring of { text, bytes }, oldest at `head`, of at most MAX_WAITING; it grows only when
  // calls have to wait.
  var waiting = [];
  var head = 0;
  var count = 0;
  var bytesWaiting = 0;

  function tell(type, text) {
    document.dispatchEvent(new CustomEvent(type, { detail: text }));
  }

  // The number of bytes the shell receives for `text`: its UTF-8 form, whereas `length`
  // counts UTF-16 code units (one to three bytes each, four for a surrogate pair; a lone
  // surrogate arrives as U+FFFD, three bytes). Counting stops once it is past `limit`.
  function utf8Bytes(text, limit) {
    if (text.length > limit) {
      return text.length; // at least one byte a unit
    }
    var bytes = 0;
    for (var i = 0; i < text.length && bytes <= limit; i++) {
      var unit = text.charCodeAt(i);
      if (unit < 0x80) {
        bytes += 1;
      } else if (unit < 0x800) {
        bytes += 2;
      } else if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < text.length &&
                 (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
        bytes += 4;
        i++;
      } else {
        bytes += 3;
      }
    }
    return bytes;
  }

  // The page's URL goes with every call, so it counts towards the bytes under way. A
  // serialized URL is ASCII.
  function weight(bytes) {
    return bytes + location.href.length;
  }

  function mayPost(bytes) {
    return inFlight === 0 || (inFlight < MAX_IN_FLIGHT && bytesInFlight + weight(bytes) <= MAX_IN_FLIGHT_BYTES);
  }

  function settled(bytes) {
    inFlight--;
    bytesInFlight -= bytes;
    while (count > 0 && mayPost(waiting[head].bytes)) {
      var call = waiting[head];
      waiting[head] = undefined;
      head = (head + 1) % MAX_WAITING;
      count--;
      bytesWaiting -= call.bytes;
      post(call.text, call.bytes);
    }
  }

  function post(text, bytes) {
    var counted = weight(bytes);
    inFlight++;
    bytesInFlight += counted;
    var message = { page: location.href, origin: self.origin, document: documentName(), call: text };
    handler.postMessage(message).then(
      function (answer) {
        settled(counted);
        tell("kelvorin-bridge:answer", answer);
      },
      function () {
        // The shell always answers with text; a failure here means the page is going away.
        settled(counted);
      }
    );
  }

  // The id of a call as the page API and plug-in scripts write it, first in the object,
  // read from the start of the text alone so that a huge text costs nothing to read; null
  // when it is not there. The pattern is made from text at the first oversized call: written
  // as a literal, the engine's regular-expression parser would check it in every document
  // as the relay starts, for a call that almost never comes.
  var leadingIdPattern = null;
  function leadingId(text) {
    if (leadingIdPattern === null) {
      leadingIdPattern = new RegExp(String.raw`^\s*\{\s*"id"\s*:\s*(-?\d{1,16}|"(?:[^"\\]|\\.){1,128}")\s*[,}]`);
    }
    var found = leadingIdPattern.exec(text.slice(0, 512));
    try {
      return found ? JSON.parse(found[1]) : null;
    } catch (error) {
      return null; // a bad escape or a number with leading zeros
    }
  }

  // Answers a call here, after the caller's dispatch returns, as every answer is.
  function answerLater(answer) {
    Promise.resolve().then(function () {
      tell("kelvorin-bridge:answer", JSON.stringify(answer));
    });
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
    return { id: id, ok: false, error: what + " refused: too many calls are waiting for an answer" };
  }

  document.addEventListener("kelvorin-bridge:call", function (event) {
    var text = event.detail;
    if (typeof text !== "string") {
      return;
    }
    var bytes = utf8Bytes(text, MAX_CALL_BYTES);
    if (bytes > MAX_CALL_BYTES) {
      answerLater({ id: leadingId(text), ok: false, error: TOO_LARGE });
    } else if (count === 0 && mayPost(bytes)) {
      post(text, bytes);
    } else if (count < MAX_WAITING && bytesWaiting + bytes <= MAX_WAITING_BYTES) {
      waiting[(head + count) % MAX_WAITING] = { text: text, bytes: bytes };
      count++;
      bytesWaiting += bytes;
    } else {
      answerLater(refusal(text));
    }
  });

  // The shell calls this, in this world, to hand an event to the page's listeners, with the
  // name of the document that listens to it.
  globalThis.__kelvorinRelayDeliver = function (name, text) {
    if (documentId !== null && name === documentId) {
      tell("kelvorin-bridge:event", text);
    }
  };
})();
