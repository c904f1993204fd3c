#include "config/M_Sound.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QThread>

#include <cmath>
#include <fstream>

#include "base/R_Log.h"
#include "rtl/Exceptions.h"

namespace korvi {

namespace {

TSndType& DialogSoundSlot() {
  static TSndType value = stNone;
  return value;
}

void PutLE(std::string& Out, std::uint32_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) Out += static_cast<char>((Value >> (8 * i)) & 0xFF);
}

class TAudioTonePlayer : public virtual ITonePlayer, public virtual TInterfacedObject {
public:
  void Play(const TTones& Tones, bool Wait) override {
    if (Tones.empty()) return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
      if (!FWarned) {
        FWarned = true;
        WriteLog(mtWrn, "TSoundMgr: není zvukové zařízení, zvukové signály jsou tiché");
      }
      return;
    }
    constexpr int rate = 44100;
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const std::vector<std::int16_t> pcm = TonesToPcm(Tones, rate);
    auto* buffer = new QBuffer;
    buffer->setData(reinterpret_cast<const char*>(pcm.data()), static_cast<qsizetype>(pcm.size() * 2));
    buffer->open(QIODevice::ReadOnly);
    auto* sink = new QAudioSink(device, format);
    buffer->setParent(sink);
    sink->start(buffer);
    int total = 0;
    for (const TTone& t : Tones) total += t.DurationMs;
    if (!Wait) {
      // The sink frees itself when the signal has been played.
      QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State s) {
        if (s == QAudio::IdleState || s == QAudio::StoppedState) sink->deleteLater();
      });
      return;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < total + 50 && sink->state() == QAudio::ActiveState) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
      QThread::msleep(2);
    }
    sink->stop();
    delete sink;
  }

private:
  bool FWarned = false;
};

}  // namespace

TTones BeepTones(TBeepType BT) {
  switch (static_cast<int>(BT)) {
    case btOK: return {{2000, 15}, {0, 40}, {1000, 15}};
    case btError: return {{2000, 15}, {0, 50}, {2000, 15}};
    case 2: return {{2500, 20}};  // btInsertPoint
    case 3: return {{1000, 20}};  // btDeletePoint
    case 4: return {{700, 20}};   // btSnap
  }
  return {};
}

TTones MessageTones(TAniDialogType Kind, TSndType Sound) {
  switch (Sound) {
    case stNone: return {};
    case stBeep: return BeepTones(btOK);
    case stWindows:
      // The platform's message sounds: error, warning (attention as the default sound), information.
      if (Kind == dtERR) return {{440, 150}, {330, 200}};
      if (Kind == dtWRN) return {{660, 120}, {0, 30}, {660, 120}};
      if (Kind == dtATT) return {{660, 150}};
      return {{880, 120}};
    case stResource:
      // The application's own sounds for each kind.
      if (Kind == dtERR) return {{523, 100}, {392, 100}, {262, 160}};
      if (Kind == dtWRN || Kind == dtATT) return {{587, 100}, {523, 140}};
      return {{784, 80}, {1047, 100}};
  }
  return {};
}

std::vector<std::int16_t> TonesToPcm(const TTones& Tones, int SampleRate) {
  std::vector<std::int16_t> pcm;
  constexpr double pi = 3.14159265358979323846;
  for (const TTone& t : Tones) {
    const int n = static_cast<int>(std::lround(static_cast<double>(SampleRate) * t.DurationMs / 1000.0));
    for (int i = 0; i < n; ++i) {
      double v = 0;
      if (t.Frequency > 0) v = std::sin(2 * pi * t.Frequency * i / SampleRate) * 0.6;
      pcm.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
    }
  }
  return pcm;
}

std::string PcmToWav(const std::vector<std::int16_t>& Pcm, int SampleRate) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(Pcm.size() * 2);
  std::string out = "RIFF";
  PutLE(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLE(out, 16, 4);
  PutLE(out, 1, 2);  // PCM
  PutLE(out, 1, 2);  // mono
  PutLE(out, static_cast<std::uint32_t>(SampleRate), 4);
  PutLE(out, static_cast<std::uint32_t>(SampleRate) * 2, 4);
  PutLE(out, 2, 2);
  PutLE(out, 16, 2);
  out += "data";
  PutLE(out, dataBytes, 4);
  for (std::int16_t s : Pcm) PutLE(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

void TWavToneSink::Play(const TTones& Tones, bool) {
  if (Tones.empty()) return;
  const std::string name = FBase + "-" + std::to_string(FFiles.size() + 1) + ".wav";
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  const std::string wav = PcmToWav(TonesToPcm(Tones, FRate), FRate);
  f.write(wav.data(), static_cast<std::streamsize>(wav.size()));
  if (!f) throw EWriteError("TWavToneSink: soubor nelze zapsat: " + name);
  FFiles.push_back(name);
}

Ref<ITonePlayer> NewAudioTonePlayer() { return Ref<ITonePlayer>(new TAudioTonePlayer); }

TSndType DialogSoundSetting() { return DialogSoundSlot(); }
void SetDialogSoundSetting(TSndType Value) { DialogSoundSlot() = Value; }

TSoundMgr::TSoundMgr(Ref<ITonePlayer> Player) : FPlayer(Player ? std::move(Player) : NewAudioTonePlayer()) {
  Ref<ITonePlayer> player = FPlayer;
  SetMessageSoundHook([player](TAniDialogType Kind) {
    const TSndType sound = DialogSoundSetting();
    // The application's own sounds do not hold the dialog up.
    player->Play(MessageTones(Kind, sound), sound != stResource);
  });
}

TSoundMgr::~TSoundMgr() { SetMessageSoundHook(nullptr); }

void TSoundMgr::SetDialogSound(TSndType Value) {
  FCfg.DialogSound = Value;
  SetDialogSoundSetting(Value);
}

void TSoundMgr::LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) {
  const std::uint8_t mode = Cfg->ReadByte(Section, "ModeSound", msNone);
  const std::uint8_t dialog = Cfg->ReadByte(Section, "DialogSound", stNone);
  // A value the settings do not have is no setting: the factory value stands.
  FCfg.ModeSound = mode <= msBeep ? static_cast<TModeSound>(mode) : msNone;
  SetDialogSound(dialog <= stBeep ? static_cast<TSndType>(dialog) : stNone);
}

void TSoundMgr::SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) {
  Cfg->WriteByte(Section, "ModeSound", FCfg.ModeSound);
  Cfg->WriteByte(Section, "DialogSound", FCfg.DialogSound);
}

void TSoundMgr::RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                                      const std::string& Description) {
  Reg->RegisterFrame(Section, Description, "Zvuky", TOnActivateCfgUniFrame(&TSoundMgr::ConfigurationActivated));
}

void TSoundMgr::ConfigurationActivated(ICfgUniFrame* UniFrame) {
  UniFrame->Radio(0, 0, "ModeSound", "Zvuky režimů", "", {"bez zvuku", "pípnutí"}, msNone);
  UniFrame->Radio(1, 0, "DialogSound", "Zvuky zpráv  ", "", {"bez zvuku", "systémové", "aplikační", "pípnutí"},
                  stNone);
}

void TSoundMgr::Tone(int Frequency, int Milliseconds) {
  if (Frequency > 0 && Milliseconds > 0) FPlayer->Play({{Frequency, Milliseconds}}, true);
}

void TSoundMgr::Beep(TBeepType BT) {
  if (FCfg.ModeSound != msBeep) return;
  FPlayer->Play(BeepTones(BT), true);
}

}  // namespace korvi
