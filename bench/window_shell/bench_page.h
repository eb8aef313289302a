/*
 * Holds the one HTML page that both start-up programs load, as a compile-time string view. The
 * bare program passes it to webkit_web_view_load_html, and the shell program serves it through a
 * provider that answers one key. Being inline constexpr, every file that includes it shares the
 * same text.
 */
#pragma once

// The page both start-up programs show: a splash-like page of ordinary size, inline style
// and a little script.

#include <string_view>

namespace kelvorin::bench {

// A raw string literal, so the quotes and the ellipsis need no escaping; the text ends with a
// newline after </html>. The spinner's animation is infinite, so the page never settles by itself,
// and the programs time only the first load-finished.
inline constexpr std::string_view BENCH_PAGE = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Kelvorin</title>
<style>
  html, body { margin: 0; height: 100%; background: #fafbfc; color: #0a1628;
    font-family: system-ui, sans-serif; }
  .strip { height: 44px; }
  main { display: flex; flex-direction: column; align-items: center; justify-content: center;
    height: calc(100% - 44px); gap: 24px; }
  .mark { width: 80px; height: 80px; border-radius: 18px; background: #0a1628; color: #33ffb5;
    display: grid; place-items: center; font-size: 44px; font-weight: 700; }
  .spinner { width: 28px; height: 28px; border-radius: 50%; border: 3px solid #e3e7ec;
    border-top-color: #33ffb5; animation: spin 0.9s linear infinite; }
  @keyframes spin { to { transform: rotate(360deg); } }
  p { margin: 0; font-size: 14px; opacity: 0.7; }
</style>
</head>
<body>
<div class="strip" data-drag-region></div>
<main>
  <div class="mark">K</div>
  <div class="spinner" role="progressbar" aria-label="Loading"></div>
  <p id="status">Connecting…</p>
</main>
<script>
  document.getElementById('status').textContent = 'Connecting to Kelvorin…';
</script>
</body>
</html>
)html";

}  // namespace kelvorin::bench
