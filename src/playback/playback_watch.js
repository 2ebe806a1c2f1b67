// The program's watcher of a route page's videos, in the page and in every frame of it. It runs in
// the program's own script world: the page can neither see nor call it, nor change what it finds.
// Once a second, and soon after anything happens to a video, it sends what it sees: each video's
// length, place, state and size, and whether the frame shows one of the route's failure texts
// where the user can see it. Each report carries the mark of the page the program asked for, so
// that a page it has left cannot speak for the new one.
//
// The program's orders (seek a video, start it) come to the page's watcher and pass from frame to
// frame by messages that the page's scripts and other frames may see. Each order carries a code
// made with the program's key and a number that only grows: the key never travels, an order
// cannot be forged or changed, and one that has been seen cannot be played again.
const key = '%KEY%';
const page = '%PAGE%';
const failureTexts = %FAILURE_TEXTS%;
const frameId = Math.random().toString(36).slice(2) + Date.now().toString(36);
const isTop = window === window.top;
const started = Date.now();
// A route says it failed at once, or after its ads; pages left open are not read for ever.
const textWindowMs = 300000;
const maxTextNodes = 200;

// Each video keeps its number while it plays one source: a page that removes its ad does not
// renumber the film, and a player that swaps its source (an ad, then the film) gets a new one.
const videoIds = new WeakMap();
let nextVideoId = 0;
function videoId(video) {
  if (!videoIds.has(video)) {
    videoIds.set(video, nextVideoId++);
  }
  return videoIds.get(video);
}
document.addEventListener('emptied', (event) => {
  if (event.target instanceof HTMLVideoElement) {
    videoIds.set(event.target, nextVideoId++);
  }
}, true);

function videos() {
  return Array.from(document.querySelectorAll('video'), (video) => {
    const box = video.getBoundingClientRect();
    return {
      id: videoId(video),
      duration: video.duration === Infinity ? -1 : video.duration || 0,
      position: video.currentTime || 0,
      paused: video.paused,
      ended: video.ended,
      error: video.error ? video.error.code : 0,
      area: Math.round(Math.max(0, box.width) * Math.max(0, box.height)),
      ready: video.readyState,
      network: video.networkState,
      rate: video.playbackRate,
    };
  });
}

// Text the user can see: laid out (innerText leaves out scripts, styles and hidden elements), with
// a size, inside the view and not made transparent.
function seen(node) {
  const range = document.createRange();
  range.selectNodeContents(node);
  const box = range.getBoundingClientRect();
  if (box.width < 2 || box.height < 2 || box.bottom <= 0 || box.right <= 0 ||
      box.top >= innerHeight || box.left >= innerWidth) {
    return false;
  }
  let opacity = 1;
  for (let element = node.parentElement; element; element = element.parentElement) {
    const style = getComputedStyle(element);
    opacity *= Number(style.opacity);
    if (opacity < 0.1 || (element === node.parentElement && /rgba\(.*,\s*0\)$/.test(style.color))) {
      return false;
    }
  }
  return true;
}

function saysFailed() {
  if (!document.body || Date.now() - started > textWindowMs) {
    return false;
  }
  const rendered = document.body.innerText || '';
  const shown = failureTexts.filter((failure) => failure && rendered.includes(failure));
  if (!shown.length) {
    return false;
  }
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  let found = 0;
  for (let node = walker.nextNode(); node && found < maxTextNodes; node = walker.nextNode()) {
    if (shown.some((failure) => node.nodeValue.includes(failure))) {
      ++found;
      if (seen(node)) {
        return true;
      }
    }
  }
  // Rendered, but split over several elements ("解析<b>失败</b>"): innerText's word stands.
  return found === 0;
}

function playing() {
  return Array.from(document.querySelectorAll('video')).some(
      (video) => !video.paused && !video.ended && !video.error);
}

let pending = false;
function report() {
  pending = false;
  lumaruSend(JSON.stringify({
    page: page,
    frame: frameId,
    top: isTop,
    view: Math.round(innerWidth * innerHeight),
    media: videos(),
    // Text is read while nothing plays here: a playing film is no failure.
    failed: !playing() && saysFailed(),
  }));
}
function reportSoon() {
  if (!pending) {
    pending = true;
    setTimeout(report, 150);
  }
}

for (const type of ['loadedmetadata', 'playing', 'pause', 'seeked', 'ended', 'error', 'emptied']) {
  document.addEventListener(type, reportSoon, true);
}
document.addEventListener('DOMContentLoaded', reportSoon);
setInterval(report, 1000);

// SHA-256 and HMAC over UTF-8 text, for the orders' codes.
const sha256Constants = [
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
  0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
  0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
  0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
  0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
  0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
  0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
  0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
];
function sha256(bytes) {
  const rotate = (x, n) => (x >>> n) | (x << (32 - n));
  const padded = new Uint8Array((bytes.length + 72) & ~63);
  padded.set(bytes);
  padded[bytes.length] = 0x80;
  const view = new DataView(padded.buffer);
  view.setUint32(padded.length - 4, bytes.length * 8);
  view.setUint32(padded.length - 8, Math.floor(bytes.length / 0x20000000));
  const hash = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];
  const w = new Uint32Array(64);
  for (let block = 0; block < padded.length; block += 64) {
    for (let i = 0; i < 16; ++i) {
      w[i] = view.getUint32(block + i * 4);
    }
    for (let i = 16; i < 64; ++i) {
      const s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >>> 3);
      const s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >>> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    let [a, b, c, d, e, f, g, h] = hash;
    for (let i = 0; i < 64; ++i) {
      const t1 = (h + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) +
                  sha256Constants[i] + w[i]) | 0;
      const t2 = ((rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) | 0;
      [h, g, f, e, d, c, b, a] = [g, f, e, (d + t1) | 0, c, b, a, (t1 + t2) | 0];
    }
    [a, b, c, d, e, f, g, h].forEach((value, i) => { hash[i] = (hash[i] + value) | 0; });
  }
  const digest = new Uint8Array(32);
  hash.forEach((value, i) => new DataView(digest.buffer).setUint32(i * 4, value));
  return digest;
}
function hmac(text) {
  const encoder = new TextEncoder();
  let keyBytes = encoder.encode(key);
  if (keyBytes.length > 64) {
    keyBytes = sha256(keyBytes);
  }
  const inner = new Uint8Array(64 + text.length * 3);
  const outer = new Uint8Array(64 + 32);
  for (let i = 0; i < 64; ++i) {
    inner[i] = (keyBytes[i] || 0) ^ 0x36;
    outer[i] = (keyBytes[i] || 0) ^ 0x5c;
  }
  const message = encoder.encode(text);
  inner.set(message, 64);
  outer.set(sha256(inner.subarray(0, 64 + message.length)), 64);
  return Array.from(sha256(outer), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// An order reads "number|page|frame|video|what|seconds", with its code beside it.
let lastOrder = 0;
function obey(order) {
  if (!order || typeof order.lumaruOrder !== 'string' || typeof order.code !== 'string' ||
      order.lumaruOrder.length > 200) {
    return false;
  }
  const [number, forPage, frame, id, what, seconds] = order.lumaruOrder.split('|');
  if (!(Number(number) > lastOrder) || forPage !== page ||
      hmac(order.lumaruOrder) !== order.code) {
    return false;
  }
  lastOrder = Number(number);
  if (frame === frameId) {
    const video = Array.from(document.querySelectorAll('video')).find(
        (candidate) => videoId(candidate) === Number(id));
    if (video && what === 'seek') {
      try {
        video.currentTime = Number(seconds);
      } catch (error) {
        // A video that cannot seek yet plays on from where it is.
      }
    } else if (video && what === 'play') {
      video.play().catch(() => {});
    }
  }
  for (let i = 0; i < frames.length; ++i) {
    try {
      frames[i].postMessage({lumaruOrder: order.lumaruOrder, code: order.code}, '*');
    } catch (error) {
      // A frame that went away meanwhile.
    }
  }
  return true;
}
// The program hands its orders to the page's watcher in the program's world.
if (isTop) {
  globalThis.lumaruObey = obey;
}
// Frames get them as messages. This listener is the frame's first: an order it has obeyed goes
// no further, so the page's own listeners do not see it.
addEventListener('message', (event) => {
  if (event.data && event.data.lumaruOrder !== undefined) {
    event.stopImmediatePropagation();
    obey(event.data);
  }
}, true);
