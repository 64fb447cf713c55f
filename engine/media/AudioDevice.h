#pragma once

namespace engine {

class AudioMixer;

// Where the mixer's output goes. A device pulls mixed frames from the mixer:
// a sound card from its own thread, the null device when the frame clock moves.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts pulling from `mixer`; false (with the reason logged) when the
    // device cannot be opened.
    virtual bool Open(AudioMixer& mixer) = 0;
    virtual void Close() = 0;
    virtual int SampleRate() const = 0;
    virtual const char* Name() const = 0;
    // A device without an audio clock of its own mixes up to `seconds` of
    // the frame clock; a sound card ignores this.
    virtual void AdvanceTo(double seconds) { }
};

} // namespace engine
