// The shell's relay: runs at document start in the top frame only, in a script world of
// its own. The page's scripts and its frames cannot see this world, so this script alone
// reaches the native handler, and it tells the shell which document is calling.
(function () {
  "use strict";
  if (window.top !== window) {
    return;
  }
  var handler = window.webkit.messageHandlers.kelvorinBridge;

  function tell(type, text) {
    document.dispatchEvent(new CustomEvent(type, { detail: text }));
  }

  document.addEventListener("kelvorin-bridge:call", function (event) {
    if (typeof event.detail !== "string") {
      return;
    }
    handler.postMessage({ page: location.href, call: event.detail }).then(
      function (answer) {
        tell("kelvorin-bridge:answer", answer);
      },
      function () {
        // The shell always answers with text; a failure here means the page is going away.
      }
    );
  });

  // The shell calls this, in this world, to hand an event to the page's listeners.
  globalThis.__kelvorinRelayDeliver = function (text) {
    tell("kelvorin-bridge:event", text);
  };
})();
