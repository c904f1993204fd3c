#pragma once
// The sound manager: the user's two sound settings (do the map modes beep, what sound do message
// dialogs make) and the short signals of the map modes. Signals are generated tones (PCM) that a
// tone sink plays synchronously: the audio output of the platform, or a WAV writer. Without an
// audio device the signals are silent, with one log line.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/I_CfgServices.h"
#include "mapview/I_MapViewMgrs.h"
#include "ui/R_Msg.h"

namespace korvi {

enum TModeSound : std::uint8_t { msNone, msBeep };
enum TSndType : std::uint8_t { stNone, stWindows, stResource, stBeep };
// The signals (the map window's contract declares the type with btOK and btError; the modes'
// three further signals share its values 2 to 4).
constexpr TBeepType btInsertPoint = static_cast<TBeepType>(2);
constexpr TBeepType btDeletePoint = static_cast<TBeepType>(3);
constexpr TBeepType btSnap = static_cast<TBeepType>(4);

struct TSoundCfg {
  TModeSound ModeSound = msNone;
  TSndType DialogSound = stNone;
};

// One tone; a frequency of 0 is a pause.
struct TTone {
  int Frequency = 0;    // Hz
  int DurationMs = 0;
};
using TTones = std::vector<TTone>;

// The tones of a signal (empty for a value outside the five).
TTones BeepTones(TBeepType BT);
// The tones a message dialog of that kind plays for stWindows and stResource.
TTones MessageTones(TAniDialogType Kind, TSndType Sound);
// 16-bit mono PCM of the tones at the sample rate.
std::vector<std::int16_t> TonesToPcm(const TTones& Tones, int SampleRate);
// A RIFF WAVE file of 16-bit mono PCM.
std::string PcmToWav(const std::vector<std::int16_t>& Pcm, int SampleRate);

class ITonePlayer : public virtual IInterface {
public:
  // Plays the tones; synchronously returns after the last one when Wait.
  virtual void Play(const TTones& Tones, bool Wait) = 0;
};

// Writes every signal it is given into a WAV file: Base + "-" + n + ".wav", n counting from 1.
class TWavToneSink : public virtual ITonePlayer, public virtual TInterfacedObject {
public:
  explicit TWavToneSink(std::string Base, int SampleRate = 44100) : FBase(std::move(Base)), FRate(SampleRate) {}
  void Play(const TTones& Tones, bool Wait) override;
  const std::vector<std::string>& Files() const { return FFiles; }

private:
  std::string FBase;
  int FRate;
  std::vector<std::string> FFiles;
};

// The platform's audio output (Qt Multimedia). Without a device it plays nothing and says so once.
Ref<ITonePlayer> NewAudioTonePlayer();

// The process-wide sound of message dialogs (the dialogs read it when they open).
TSndType DialogSoundSetting();
void SetDialogSoundSetting(TSndType Value);

class IMapSoundMgr : public virtual ISoundMgr {
public:
  virtual TModeSound ModeSound() = 0;
  virtual void SetModeSound(TModeSound Value) = 0;
  virtual TSndType DialogSound() = 0;
  virtual void SetDialogSound(TSndType Value) = 0;
  virtual void RegisterRights(const Ref<ICfgRightsReg>& Rights) = 0;
};

class TSoundMgr : public virtual IMapSoundMgr, public virtual ICfgParticipant, public virtual TInterfacedObject {
public:
  // Sets the message dialogs' sound hook to the player; the player defaults to the audio output.
  explicit TSoundMgr(Ref<ITonePlayer> Player = nullptr);
  ~TSoundMgr() override;

  TModeSound ModeSound() override { return FCfg.ModeSound; }
  void SetModeSound(TModeSound Value) override { FCfg.ModeSound = Value; }
  TSndType DialogSound() override { return FCfg.DialogSound; }
  void SetDialogSound(TSndType Value) override;
  void RegisterRights(const Ref<ICfgRightsReg>& Rights) override {}
  void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                             const std::string& Description) override;
  void Beep(TBeepType BT) override;
  // One tone, played whatever the setting (the map window's contract).
  void Tone(int Frequency, int Milliseconds) override;

  static void ConfigurationActivated(ICfgUniFrame* UniFrame);

private:
  TSoundCfg FCfg;
  Ref<ITonePlayer> FPlayer;
};

}  // namespace korvi
