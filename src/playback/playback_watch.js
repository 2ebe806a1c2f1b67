// The program's watcher of a route page's videos, in the page and in every frame of it. It runs in
// the program's own script world: the page can neither see nor call it, nor change what it finds.
// Once a second, and soon after anything happens to a video, it sends what it sees: each video's
// length, place, state and size, and whether the frame shows one of the route's failure texts.
// The program answers through messages that carry the command secret it was given: seek the video
// of a frame to a place.
const command = '%COMMAND%';
const failureTexts = %FAILURE_TEXTS%;
const frameId = Math.random().toString(36).slice(2) + Date.now().toString(36);
const isTop = window === window.top;
const started = Date.now();
// Failure texts show at once; long pages are not read for them for ever.
const textWindowMs = 30000;
const maxTextLength = 20000;

// Each video keeps its number while it lives: a page that removes its ad does not renumber the
// main video.
const videoIds = new WeakMap();
let nextVideoId = 0;
function videoId(video) {
  if (!videoIds.has(video)) {
    videoIds.set(video, nextVideoId++);
  }
  return videoIds.get(video);
}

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
    };
  });
}

function saysFailed() {
  if (!document.body || Date.now() - started > textWindowMs) {
    return false;
  }
  const text = (document.body.textContent || '').slice(0, maxTextLength);
  return failureTexts.some((failure) => failure && text.includes(failure));
}

let pending = false;
function report() {
  pending = false;
  lumaruSend(JSON.stringify({frame: frameId, top: isTop, media: videos(), failed: saysFailed()}));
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

// A command reaches every frame: the frame it names obeys, and passes it on to its own frames.
addEventListener('message', (event) => {
  const order = event.data;
  if (!order || order.lumaruCommand !== command) {
    return;
  }
  if (order.frame === frameId && typeof order.seek === 'number') {
    const video = Array.from(document.querySelectorAll('video')).find(
        (candidate) => videoId(candidate) === order.id);
    if (video) {
      try {
        video.currentTime = order.seek;
      } catch (error) {
        // A video that cannot seek yet plays on from where it is.
      }
    }
  }
  for (let i = 0; i < frames.length; ++i) {
    try {
      frames[i].postMessage(order, '*');
    } catch (error) {
      // A frame that went away meanwhile.
    }
  }
});
