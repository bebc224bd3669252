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

// 1 when the context and its node are up. The context asks for the mixer's rate; a browser
// that plays at its own rate anyway gets the blocks stretched to it (linear interpolation).
EM_JS(int, openhouse_audio_open, (int rate, float* block, int frames), {
    try {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return 0;
        let ctx;
        try {
            ctx = new Context({sampleRate: rate, latencyHint: "interactive"});
        } catch (e) {
            ctx = new Context();
        }
        const node = ctx.createScriptProcessor(frames, 0, 1);
        const step = rate / ctx.sampleRate;  // mixer frames per played frame
        const pullBlock = () => {
            _openhouse_audio_pull(block, frames);
            return HEAPF32.subarray(block >> 2, (block >> 2) + frames);
        };
        let have = new Float32Array(0);
        let pos = 0;
        node.onaudioprocess = e => {
            const out = e.outputBuffer.getChannelData(0);
            if (step === 1 && out.length === frames) {
                out.set(pullBlock());
                return;
            }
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
        };
        node.connect(ctx.destination);
        const audio = {ctx: ctx, node: node, paused: false};
        const wanted = () => !audio.paused && !document.hidden;
        audio.update = () => {
            const p = wanted() ? (ctx.state !== "running" ? ctx.resume() : null)
                               : (ctx.state === "running" ? ctx.suspend() : null);
            if (p) p.catch(() => {});
        };
        // Browsers let sound start only from the player's own touch or key.
        audio.onGesture = () => { if (ctx.state !== "running") audio.update(); };
        for (const type of ["touchend", "mousedown", "keydown"])
            document.addEventListener(type, audio.onGesture, true);
        document.addEventListener("visibilitychange", audio.update);
        Module["openHouseAudio"] = audio;
        audio.update();
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, openhouse_audio_pause, (int paused), {
    const audio = Module["openHouseAudio"];
    if (!audio) return;
    audio.paused = !!paused;
    audio.update();
});

EM_JS(void, openhouse_audio_close, (), {
    const audio = Module["openHouseAudio"];
    if (!audio) return;
    for (const type of ["touchend", "mousedown", "keydown"])
        document.removeEventListener(type, audio.onGesture, true);
    document.removeEventListener("visibilitychange", audio.update);
    audio.node.onaudioprocess = null;
    audio.node.disconnect();
    audio.ctx.close().catch(() => {});
    delete Module["openHouseAudio"];
});

namespace openhouse {

WebAudioOutput::~WebAudioOutput() {
    if (open_) openhouse_audio_close();
}

bool WebAudioOutput::Open(std::string* error) {
    if (open_) return true;
    block_.assign(kBlockFrames, 0.0f);
    if (!openhouse_audio_open(Audio::kSampleRate, block_.data(), kBlockFrames)) {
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
