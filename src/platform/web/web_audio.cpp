// Web Audio output: an AudioContext and a ScriptProcessorNode that pulls the mixer.
#include "platform/web/web_audio.h"

#include <emscripten.h>

namespace openhouse {
namespace {

// About 46 ms at 44.1 kHz: the node runs on the page's only thread, between frames, so it
// needs room for a slow frame on a phone.
constexpr int kBlockFrames = 2048;

}  // namespace
}  // namespace openhouse

extern "C" {

// Called by the script node for every block it plays.
EMSCRIPTEN_KEEPALIVE void openhouse_audio_pull(float* out, int frames) {
    openhouse::Audio::Mix(out, frames);
}

}  // extern "C"

// The page's script, as JavaScript (not C++) layout.
// clang-format off
// The page's sound, prepared when the window opens: iOS lets a context start only inside the
// player's touch or key handler, so the first such touch creates it (or resumes it) there,
// even before the game has anything to play. The context asks for the mixer's rate; a browser
// that plays at its own rate anyway gets the blocks stretched to it (linear interpolation).
EM_JS(void, openhouse_audio_listen, (int rate, int frames), {
    if (Module["openHouseAudio"]) return;
    const audio = {ctx: null, block: 0, paused: false, failed: false, blocks: 0};
    const pullBlock = () => {
        _openhouse_audio_pull(audio.block, frames);
        audio.blocks++;
        return HEAPF32.subarray(audio.block >> 2, (audio.block >> 2) + frames);
    };
    audio.ensure = () => {
        if (audio.ctx || audio.failed) return !!audio.ctx;
        try {
            const Context = window.AudioContext || window.webkitAudioContext;
            let ctx;
            try {
                ctx = new Context({sampleRate: rate, latencyHint: "interactive"});
            } catch (e) {
                ctx = new Context();
            }
            const node = ctx.createScriptProcessor(frames, 0, 1);
            const step = rate / ctx.sampleRate;  // mixer frames per played frame
            let have = new Float32Array(0);
            let pos = 0;
            node.onaudioprocess = e => {
                const out = e.outputBuffer.getChannelData(0);
                if (!audio.block) {
                    out.fill(0);  // the game has nothing to play yet
                } else if (step === 1 && out.length === frames) {
                    out.set(pullBlock());
                } else {
                    for (let i = 0; i < out.length; i++) {
                        while (pos + 1 >= have.length) {
                            const keep = Math.floor(pos);
                            const next = new Float32Array(have.length - keep + frames);
                            next.set(have.subarray(keep));
                            next.set(pullBlock(), have.length - keep);
                            have = next;
                            pos -= keep;
                        }
                        const k = Math.floor(pos);
                        out[i] = have[k] + (have[k + 1] - have[k]) * (pos - k);
                        pos += step;
                    }
                }
            };
            node.connect(ctx.destination);
            audio.ctx = ctx;
            audio.node = node;
        } catch (e) {
            audio.failed = true;  // no Web Audio here: the game plays on silently
        }
        return !!audio.ctx;
    };
    audio.update = () => {
        const ctx = audio.ctx;
        if (!ctx) return;
        const play = !audio.paused && !document.hidden;
        const p = play ? (ctx.state !== "running" ? ctx.resume() : null)
                       : (ctx.state === "running" ? ctx.suspend() : null);
        if (p) p.catch(() => {});
    };
    audio.onGesture = () => {
        if (audio.ctx && audio.ctx.state === "running") return;
        if (audio.ensure()) audio.update();
    };
    for (const type of ["touchend", "mousedown", "keydown"])
        document.addEventListener(type, audio.onGesture, true);
    document.addEventListener("visibilitychange", audio.update);
    Module["openHouseAudio"] = audio;
});

// 1 when the context plays the game's blocks from now on.
EM_JS(int, openhouse_audio_open, (float* block), {
    const audio = Module["openHouseAudio"];
    if (!audio || !audio.ensure()) return 0;
    audio.block = block;
    audio.update();
    return 1;
});

EM_JS(void, openhouse_audio_pause, (int paused), {
    const audio = Module["openHouseAudio"];
    if (!audio) return;
    audio.paused = !!paused;
    audio.update();
});

// Back to silence; the context stays for the page's life.
EM_JS(void, openhouse_audio_close, (), {
    const audio = Module["openHouseAudio"];
    if (audio) audio.block = 0;
});
// clang-format on

namespace openhouse {

WebAudioOutput::~WebAudioOutput() {
    if (open_) openhouse_audio_close();
}

void WebAudioOutput::Listen() {
    openhouse_audio_listen(Audio::kSampleRate, kBlockFrames);
}

bool WebAudioOutput::Open(std::string* error) {
    if (open_) return true;
    block_.assign(kBlockFrames, 0.0f);
    if (!openhouse_audio_open(block_.data())) {
        if (error) *error = "this browser offers no Web Audio";
        return false;
    }
    open_ = true;
    return true;
}

void WebAudioOutput::SetPaused(bool paused) {
    if (open_) openhouse_audio_pause(paused ? 1 : 0);
}

}  // namespace openhouse
