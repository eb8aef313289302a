// The system opener's link-click script: runs at document start in every page. A primary
// click on a link that would open a new tab or window (target "_blank", or Ctrl or Shift
// held) to a web, mail or telephone address goes to the user's default handler instead.
(function () {
  "use strict";

  var SCHEMES = ["http:", "https:", "mailto:", "tel:"];
  var nextId = 1;

  // The value of an attribute that HTML reflects as text and SVG as an animated string.
  function attribute(element, name) {
    var value = element[name];
    if (typeof value === "string") {
      return value;
    }
    if (value && typeof value.baseVal === "string") {
      return value.baseVal;
    }
    return element.getAttribute(name) || "";
  }

  // The link's absolute address, or "" when it has none.
  function addressOf(link) {
    if (!link.hasAttribute("href") && !link.hasAttribute("xlink:href")) {
      return "";
    }
    try {
      return new URL(attribute(link, "href"), link.baseURI).href;
    } catch (error) {
      return "";
    }
  }

  function nearestLink(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && node.nodeType === Node.ELEMENT_NODE && node.nodeName.toUpperCase() === "A") {
        return node;
      }
    }
    return null;
  }

  window.addEventListener("click", function (event) {
    // A click that a script made up (dispatchEvent, a.click()) is the page's own doing, not
    // the user's: the engine judges it as it judges any script's new-window request.
    if (!event.isTrusted) {
      return;
    }
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
      return;
    }
    var link = nearestLink(event);
    if (!link) {
      return;
    }
    var address = addressOf(link);
    if (!address) {
      return;
    }
    if (attribute(link, "target") !== "_blank" && !event.ctrlKey && !event.shiftKey) {
      return;
    }
    if (SCHEMES.indexOf(new URL(address).protocol) < 0) {
      return;
    }
    event.preventDefault();
    var call = {
      id: "opener-" + nextId++,
      command: "plugin:opener|open_url",
      args: { url: address },
    };
    document.dispatchEvent(new CustomEvent("kelvorin-bridge:call", { detail: JSON.stringify(call) }));
  });
})();
