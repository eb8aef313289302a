(function () {
  "use strict";

  // ---------------------------------------------------------------------------
  // Bridge adapter. The window shell injects its bridge as a global object into
  // every page of window "main". Only this section knows that object's names, so
  // a change of them is a change here and nowhere else.
  // ---------------------------------------------------------------------------

  var BRIDGE_GLOBAL = "__KELVORIN_BRIDGE__";

  // Returns null without a bridge; otherwise its command call and its
  // current-window getter, each null when the bridge lacks it.
  function bridge() {
    var api = window[BRIDGE_GLOBAL];
    if (!api) {
      return null;
    }
    var windows = api.window;
    return {
      invoke:
        typeof api.invoke === "function"
          ? function (command, args) {
              return settle(function () {
                return api.invoke(command, args);
              });
            }
          : null,
      currentWindow:
        windows && typeof windows.current === "function"
          ? function () {
              var win = windows.current();
              return win ? adaptWindow(win) : null;
            }
          : null,
    };
  }

  // Every operation answers with a promise, also when the bridge throws at once
  // or lacks it; onResized is null when the bridge offers no resize events.
  function adaptWindow(win) {
    function operation(name) {
      return function () {
        return settle(function () {
          return win[name]();
        });
      };
    }
    return {
      minimize: operation("minimize"),
      toggleMaximize: operation("toggleMaximize"),
      close: operation("close"),
      isMaximized: operation("isMaximized"),
      onResized:
        typeof win.onResized === "function"
          ? function (handler) {
              return settle(function () {
                return win.onResized(handler);
              });
            }
          : null,
    };
  }

  // Runs a bridge operation that may throw at once or hand back a promise, so
  // that every failure arrives as a rejection: the page never shows an error.
  function settle(operation) {
    try {
      return Promise.resolve(operation());
    } catch (error) {
      return Promise.reject(error);
    }
  }

  // ---------------------------------------------------------------------------

  var RETRY_INTERVAL_MS = 5000;

  var COPY = {
    de: {
      title: "Keine Verbindung zu Kelvorin",
      body: "Die App ist von den Kelvorin-Servern getrennt. Prüf deine Internetverbindung.",
      reconnecting: "Wir versuchen automatisch, dich wieder zu verbinden",
      retry: "Erneut versuchen",
    },
    en: {
      title: "Disconnected from Kelvorin",
      body: "The app is disconnected from the Kelvorin servers. Check your internet connection.",
      reconnecting: "We're automatically trying to reconnect you",
      retry: "Try again",
    },
    tr: {
      title: "Kelvorin bağlantısı kesildi",
      body: "Uygulama Kelvorin sunucularına bağlı değil. İnternet bağlantını kontrol et.",
      reconnecting: "Seni otomatik olarak yeniden bağlamaya çalışıyoruz",
      retry: "Tekrar dene",
    },
    pl: {
      title: "Brak połączenia z Kelvorin",
      body: "Aplikacja jest odłączona od serwerów Kelvorin. Sprawdź swoje połączenie internetowe.",
      reconnecting: "Automatycznie próbujemy połączyć cię ponownie",
      retry: "Spróbuj ponownie",
    },
    cz: {
      title: "Odpojeno od Kelvorin",
      body: "Aplikace je odpojená od serverů Kelvorin. Zkontroluj své připojení k internetu.",
      reconnecting: "Automaticky se tě snažíme znovu připojit",
      retry: "Zkusit znovu",
    },
  };

  var ALIASES = {
    de: "de",
    en: "en",
    tr: "tr",
    pl: "pl",
    cs: "cz",
    cz: "cz",
  };

  var OFFLINE_TEXTS = [
    ["offline-title", "title"],
    ["offline-body", "body"],
    ["offline-reconnecting", "reconnecting"],
    ["offline-retry", "retry"],
  ];

  function ignore() {}

  function resolveCopy() {
    var language = window.navigator && window.navigator.language;
    if (typeof language !== "string" || language === "") {
      language = "en";
    }
    var subtag = language.split("-")[0].toLowerCase();
    // An own-property test, so that a tag such as "constructor" falls back to
    // English instead of reaching the object's prototype.
    var key = Object.prototype.hasOwnProperty.call(ALIASES, subtag) ? ALIASES[subtag] : "en";
    return COPY[key];
  }

  function applyOfflineCopy() {
    var copy = resolveCopy();
    OFFLINE_TEXTS.forEach(function (entry) {
      var element = document.getElementById(entry[0]);
      if (element) {
        element.textContent = copy[entry[1]];
      }
    });
  }

  function getShellWindow() {
    var api = bridge();
    if (!api || !api.currentWindow) {
      return null;
    }
    return api.currentWindow();
  }

  function bindWindowsTitlebar() {
    var win = getShellWindow();
    if (!win) {
      return;
    }

    var minimizeButton = document.getElementById("win-minimize");
    var maximizeButton = document.getElementById("win-maximize");
    var closeButton = document.getElementById("win-close");
    var maximizeIcon = document.getElementById("win-maximize-icon");
    var restoreIcon = document.getElementById("win-restore-icon");

    function setMaximizeGlyphs(maximized) {
      if (!maximizeIcon || !restoreIcon) {
        return;
      }
      maximizeIcon.classList.toggle("is-hidden", maximized === true);
      restoreIcon.classList.toggle("is-hidden", maximized !== true);
      if (maximizeButton) {
        maximizeButton.setAttribute("aria-label", maximized === true ? "Restore" : "Maximize");
      }
    }

    function refreshMaximized() {
      win.isMaximized().then(setMaximizeGlyphs, function () {
        setMaximizeGlyphs(false);
      });
    }

    if (minimizeButton) {
      minimizeButton.addEventListener("click", function () {
        win.minimize().catch(ignore);
      });
    }
    if (maximizeButton) {
      maximizeButton.addEventListener("click", function () {
        win.toggleMaximize().then(refreshMaximized, ignore);
      });
    }
    if (closeButton) {
      closeButton.addEventListener("click", function () {
        win.close().catch(ignore);
      });
    }

    refreshMaximized();

    // Nothing here starts a window drag: the strip's data-drag-region marker
    // already does, and a second drag started from script makes the operating
    // system enter its move loop twice on Windows, freezing the window while it
    // is dragged or resized. Maximising by a double click on the strip reaches
    // the glyphs through these resize events.
    if (win.onResized) {
      win.onResized(refreshMaximized).catch(ignore);
    }
  }

  function retryConnect() {
    var api = bridge();
    if (!api || !api.invoke) {
      // Without the bridge no command can reach the shell; a reload gives the
      // page a fresh chance to be served with it.
      window.location.reload();
      return Promise.resolve(false);
    }
    return api.invoke("retry_connect").then(
      function (answer) {
        return answer === true;
      },
      function () {
        return false;
      }
    );
  }

  function bindOfflineRetry() {
    var button = document.getElementById("offline-retry");
    if (!button) {
      return;
    }

    button.addEventListener("click", function () {
      button.disabled = true;
      retryConnect().then(function () {
        button.disabled = false;
      });
    });

    // Calls are not serialised: the shell answers each on its own, and a
    // pending call must not hold back the next attempt.
    window.setInterval(function () {
      retryConnect();
    }, RETRY_INTERVAL_MS);
  }

  window.KelvorinShell = {
    applyOfflineCopy: applyOfflineCopy,
    bindWindowsTitlebar: bindWindowsTitlebar,
    bindOfflineRetry: bindOfflineRetry,
  };

  applyOfflineCopy();
})();
