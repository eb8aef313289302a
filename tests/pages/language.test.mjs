// The offline texts in the browser's language, as the page script writes them at load.
import { test } from "node:test";
import assert from "node:assert/strict";
import { JSDOM } from "jsdom";
import { openPage, parsePage, readStatic, DEFAULT_LANGUAGE } from "./harness.mjs";

const COPY = {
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

const TEXT_IDS = {
  "offline-title": "title",
  "offline-body": "body",
  "offline-reconnecting": "reconnecting",
  "offline-retry": "retry",
};

// [navigator.language, COPY key]
const LANGUAGE_CASES = [
  ["de", "de"],
  ["de-AT", "de"],
  ["DE-de", "de"],
  ["en", "en"],
  ["en-US", "en"],
  ["tr", "tr"],
  ["TR", "tr"],
  ["tr-TR", "tr"],
  ["pl", "pl"],
  ["pl-PL", "pl"],
  ["cs", "cz"],
  ["cs-CZ", "cz"],
  ["cz", "cz"],
  ["CZ", "cz"],
  ["pt-BR", "en"],
  ["fr", "en"],
  // Only a hyphen ends the primary subtag.
  ["de_DE", "en"],
  ["cs_CZ", "en"],
  ["-de", "en"],
  ["de ", "en"],
  ["zh-Hant-TW", "en"],
  ["", "en"],
  [undefined, "en"],
  [null, "en"],
  // Names that an object lookup would find on the prototype.
  ["constructor", "en"],
  ["__proto__", "en"],
  ["__proto__-AT", "en"],
];

for (const [language, key] of LANGUAGE_CASES) {
  test(`language ${JSON.stringify(language)} gives the ${key} texts`, async (t) => {
    const page = await openPage(t, "offline.html", { language });
    for (const [id, field] of Object.entries(TEXT_IDS)) {
      assert.equal(page.byId(id).textContent, COPY[key][field], id);
    }
    assert.equal(page.document.documentElement.lang, "en");
    assert.equal(page.document.title, "Kelvorin");
    assert.deepEqual(page.errors, []);
  });
}

test("the drawn-title-bar offline page takes the texts as well", async (t) => {
  const page = await openPage(t, "offline-windows.html", { language: "pl-PL" });
  for (const [id, field] of Object.entries(TEXT_IDS)) {
    assert.equal(page.byId(id).textContent, COPY.pl[field], id);
  }
  assert.equal(page.document.documentElement.lang, "en");
  assert.equal(page.document.title, "Kelvorin");
});

test("jsdom's own preference (en-US) gives the English texts", async (t) => {
  const page = await openPage(t, "offline.html", { language: DEFAULT_LANGUAGE });
  assert.equal(page.window.navigator.language, "en-US");
  assert.equal(page.byId("offline-title").textContent, COPY.en.title);
});

test("before the page script has run the page shows its markup texts", () => {
  for (const name of ["offline.html", "offline-windows.html"]) {
    const document = parsePage(name);
    assert.equal(document.getElementById("offline-title").textContent, "Disconnected from Kelvorin", name);
    assert.equal(document.getElementById("offline-body").textContent, "", name);
    assert.equal(document.getElementById("offline-reconnecting").textContent, "", name);
    assert.equal(document.getElementById("offline-retry").textContent, "Try again", name);
  }
});

for (const missing of Object.keys(TEXT_IDS)) {
  test(`without ${missing} the other texts are still written`, async (t) => {
    const page = await openPage(t, "offline.html", {
      language: "tr",
      transform: (source) => source.replace(`id="${missing}"`, ""),
    });
    const markup = parsePage("offline.html");
    for (const [id, field] of Object.entries(TEXT_IDS)) {
      if (id === missing) {
        assert.equal(page.byId(id), null);
        continue;
      }
      assert.equal(page.byId(id).textContent, COPY.tr[field], id);
    }
    // The element that lost its id keeps the text of the markup.
    const selector = { "offline-title": "h1", "offline-body": "p", "offline-retry": "button" }[missing];
    if (selector) {
      assert.equal(
        page.document.querySelector(`.offline ${selector}`).textContent,
        markup.querySelector(`.offline ${selector}`).textContent
      );
    }
    assert.deepEqual(page.errors, []);
  });
}

test("on the splash page with a drawn title bar the texts change nothing", async (t) => {
  const page = await openPage(t, "splash-windows.html", { language: "de-AT" });
  const markup = parsePage("splash-windows.html");
  assert.equal(page.document.body.innerHTML, markup.body.innerHTML);
  assert.deepEqual(page.errors, []);
});

test("a second applyOfflineCopy writes the same texts again", async (t) => {
  const page = await openPage(t, "offline.html", { language: "cz" });
  page.byId("offline-title").textContent = "changed";
  page.window.KelvorinShell.applyOfflineCopy();
  assert.equal(page.byId("offline-title").textContent, COPY.cz.title);
});

test("the script adds only KelvorinShell, with exactly three functions", (t) => {
  const { window } = new JSDOM("<!DOCTYPE html><p></p>", { runScripts: "outside-only" });
  t.after(() => window.close());
  const before = new Set(Object.getOwnPropertyNames(window));
  window.eval(readStatic("shell-chrome.js"));
  const added = Object.getOwnPropertyNames(window).filter((name) => !before.has(name));
  assert.deepEqual(added, ["KelvorinShell"]);
  const shell = window.KelvorinShell;
  assert.deepEqual(Object.keys(shell).sort(), ["applyOfflineCopy", "bindOfflineRetry", "bindWindowsTitlebar"]);
  for (const member of Object.values(shell)) {
    assert.equal(typeof member, "function");
    assert.equal(member.length, 0);
  }
});
