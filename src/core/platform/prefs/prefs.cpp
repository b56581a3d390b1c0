#include "core/platform/prefs/prefs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "base/path/path_components.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/file.h"
#include "core/platform/files/whole_file.h"
#include "core/platform/log/log.h"
#include "core/platform/prefs/legacy_prefs.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/platform_config.h"
#include "core/platform/xml/xmlnode.h"
#include "host/os/durable_file.h"
#include "host/os/file_io.h"
#include "host/os/passing_failure.h"

namespace {

constexpr const char* kInstallFileName = "install.txt";
constexpr size_t kChunkHeaderSize = 8;

// The largest plaintext payload whose enciphered form still fits a chunk:
// (n rounded down to a multiple of 8) + 8 must not pass the length limit.
constexpr size_t kMaxPlainPayload = TPrefs::kMaxChunkLength - 1;

TString Lower(TString text) {
  text.MakeLower();
  return text;
}

// Whether a file saved at `a` was saved after one saved at `b`.
bool SavedLater(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// How a save's time is written: in words for a player ("2026-12-17
// 11:05:20"), or in a file name ("2026-12-17-110520"); local time.
enum class TimeForm { kInText, kInName };
std::string SaveTime(const timespec& when, TimeForm form) {
  std::tm local{};
  const time_t seconds = when.tv_sec;
  char text[64] = "an unknown time";
  if (localtime_r(&seconds, &local) != nullptr)
    std::strftime(text, sizeof text,
                  form == TimeForm::kInText ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d-%H%M%S", &local);
  return text;
}

// Whether a deciphered install key chunk holds a key text: its bytes and one
// zero byte, the last.
bool IsInstallKeyPayload(const TByteArray& payload) {
  return !payload.empty() && std::find(payload.begin(), payload.end(), 0) == payload.end() - 1;
}

}  // namespace

struct TPrefs::ChunkReader {
  const uint8_t* data;
  size_t size;
  size_t position = 0;
};

TPrefs::TPrefs(bool saveEnabled)
    : TPrefs(saveEnabled, TPlatformConfig::GetConfig(kSettingEncryptionKey, ""),
             TPlatformConfig::GetConfig(kSettingInstallKey, "")) {}

TPrefs::TPrefs(bool saveEnabled, const TString& keyText, const TString& installKey,
               const TString& fileName)
    : mCipher(keyText),
      mKeyText(keyText),
      mFileName(fileName),
      mInstallKey(installKey.Length() > 0 ? installKey : TString("unknown")),
      mSaveEnabled(saveEnabled) {
  if (mKeyText.Length() == 0) Log("ERROR: No encryption key set before TPrefs construction!");
  Load();
}

TPrefs::~TPrefs() = default;

TString TPrefs::DisplayName() const {
  const TString path = ResolvePath(mFileName, false);
  return path.Length() > 0 ? path : mFileName;
}

InstallRecord& TPrefs::SelectInstall(const TString& installKey) { return mInstalls[installKey]; }

const TByteArray* TPrefs::FindPref(const TString& key, int user) const {
  const long slot = static_cast<long>(user) + 1;
  if (mCurrent == nullptr || slot < 0 || slot >= static_cast<long>(mCurrent->slots.size())) {
    return nullptr;
  }
  const TPrefSlot& values = mCurrent->slots[static_cast<size_t>(slot)];
  const auto found = values.find(key);
  return found == values.end() ? nullptr : &found->second;
}

TString TPrefs::GetPref(const TString& key, const TString& defaultValue, int user) const {
  const TByteArray* value = FindPref(key, user);
  return value == nullptr ? defaultValue : BytesToString(*value);
}

bool TPrefs::HasPref(const TString& key, int user) const { return FindPref(key, user) != nullptr; }

bool TPrefs::SetPref(const TString& key, const TString& value, int user, bool saveNow) {
  const long slot = static_cast<long>(user) + 1;
  if (mCurrent == nullptr || slot < 0 || slot > kMaxSlot) {
    Log("ERROR: preference \"%s\" for user %d not stored: no such user slot", key.CStr(), user);
    return false;
  }
  // The key's length and NUL must fit 16 bits, and the whole payload a chunk.
  const size_t keyBytes = key.Length() + 1;
  if (keyBytes > 0xFFFF || 2 + keyBytes + value.Length() + 1 > kMaxPlainPayload) {
    // What the player loses is said where a player looks, once for the key.
    const TString message = TString::Format(
        "The preference \"%.64s\" is not stored: its key or value is too long (%zu bytes; one "
        "stored entry holds at most %zu)",
        key.CStr(), 2 + keyBytes + value.Length() + 1, kMaxPlainPayload);
    LogErrorFirstTime(mSaidTooLong.insert(key).second, message);
    return false;
  }
  if (mCurrent->slots.size() < static_cast<size_t>(slot) + 1) {
    mCurrent->slots.resize(static_cast<size_t>(slot) + 1);
  }
  TPrefSlot& values = mCurrent->slots[static_cast<size_t>(slot)];
  const bool held = values.count(key) != 0;
  TByteArray& stored = values[key];
  TByteArray before = std::exchange(stored, StringToBytes(value));
  if (!saveNow || !mSaveEnabled) return true;
  const size_t fileBytes = FileBytes();
  if (fileBytes <= kMaxFileBytes) return Save();
  // The value that would make the file larger than the game reads back is
  // refused: the key keeps what it held, and the rest is saved, so that the
  // progress a player makes after a script stored too much is kept.
  const TString message = TString::Format(
      "The preference \"%.64s\" is not stored: with it the preferences and progress would take "
      "%zu bytes, more than the %zu the game reads back",
      key.CStr(), fileBytes, kMaxFileBytes);
  if (held) {
    stored = std::move(before);
  } else {
    values.erase(key);
  }
  LogErrorFirstTime(mSaidTooLong.insert(key).second, message);
  Save();
  return false;
}

int TPrefs::GetIntPref(const TString& key, int defaultValue, int user) const {
  return GetPref(key, TString::Format("%d", defaultValue), user).ToInt();
}

bool TPrefs::SetIntPref(const TString& key, int value, int user, bool saveNow) {
  return SetPref(key, TString::Format("%d", value), user, saveNow);
}

int TPrefs::GetUserCount() const {
  if (mCurrent == nullptr || mCurrent->slots.empty()) return 0;
  return static_cast<int>(mCurrent->slots.size()) - 1;
}

void TPrefs::RemoveUser(int user) {
  if (user < 0 || user >= GetUserCount()) return;
  mCurrent->slots.erase(mCurrent->slots.begin() + user + 1);
}

bool TPrefs::ReadInstallText(TString& text) {
  std::vector<uint8_t> contents;
  if (!ReadWholeFile(kInstallFileName, contents)) return false;
  text = TString(reinterpret_cast<const char*>(contents.data()), static_cast<int>(contents.size()));
  return true;
}

TPrefs::ChunkStatus TPrefs::ReadChunk(ChunkReader& in, TByteArray& payload, char tag[4]) {
  if (in.position == in.size) return ChunkStatus::kEnd;
  const size_t remaining = in.size - in.position;
  if (remaining < kChunkHeaderSize) return ChunkStatus::kBad;
  const uint8_t* header = in.data + in.position;
  std::memcpy(tag, header, 4);
  const uint32_t length = ReadU32(header + 4);
  // The length is checked against the limit and the bytes present before
  // anything is allocated.
  if (length == 0 || length > kMaxChunkLength || length > remaining - kChunkHeaderSize) {
    return ChunkStatus::kBad;
  }
  payload.assign(header + kChunkHeaderSize, header + kChunkHeaderSize + length);
  in.position += kChunkHeaderSize + length;
  if (tag[0] == 'U') return ChunkStatus::kRead;
  // A damaged length that takes in the chunks after it, ending where one of
  // them ends, deciphers whole (blocks decipher one by one, and the last is
  // that chunk's own): the headers it took in stand in its cipher text at
  // block bounds, where cipher text holds one by chance once in some 2^40
  // blocks.
  for (size_t at = 8; at + kChunkHeaderSize <= payload.size(); at += 8) {
    const uint8_t* block = payload.data() + at;
    const uint32_t taken = ReadU32(block + 4);
    if ((std::memcmp(block, "KVPR", 4) == 0 || std::memcmp(block, "USER", 4) == 0 ||
         std::memcmp(block, "IKEY", 4) == 0) &&
        taken != 0 && taken <= kMaxChunkLength)
      return ChunkStatus::kBad;
  }

  if (mCipher.Decrypt(payload.data(), payload.size(), payload.data(), payload.size(), false) != 0) {
    return ChunkStatus::kBad;
  }
  const uint32_t plainLength = mCipher.GetLastLength();
  if (plainLength == 0) return ChunkStatus::kBad;
  payload.resize(plainLength);
  return ChunkStatus::kRead;
}

TPrefs::ChunkParse TPrefs::ParseChunks(const std::vector<uint8_t>& contents,
                                       std::map<TString, InstallRecord>& installs) {
  ChunkParse parse;
  ChunkReader in{contents.data(), contents.size()};
  TByteArray payload;
  char tag[4] = {};
  TString installKey;
  long slot = -1;  // no USER chunk yet for the install
  // `inSlot`: the damage may lie among the keys of the slot being read; a
  // stop at the next slot's own chunk read them all.
  const auto stop = [&](const char* why, bool inSlot = true) {
    parse.position = in.position;
    parse.why = why;
    parse.endInstall = installKey;
    parse.endSlot = inSlot ? slot : -1;
    return parse;
  };
  ChunkStatus status = ReadChunk(in, payload, tag);
  if (status == ChunkStatus::kEnd) {
    parse.complete = true;
    return parse;
  }
  if (status == ChunkStatus::kBad || tag[0] != 'I') return stop("no install key chunk first");
  parse.firstKey = Lower(BytesToString(payload));
  installKey = parse.firstKey;
  InstallRecord* install = &installs[installKey];
  // A saved file names the install it was saved for, then holds each
  // install's chunks under a key chunk of its own, that install's too. One
  // that has none for it lost that key chunk to damage: its players are
  // under a key that is no install's.
  bool savedForm = false;
  const size_t firstRecordAt = in.position;
  bool savedForFound = false;

  for (;;) {
    const size_t chunkAt = in.position;
    status = ReadChunk(in, payload, tag);
    if (status == ChunkStatus::kEnd) {
      if (savedForm && !savedForFound) {
        parse.position = firstRecordAt;
        parse.why = "no chunks for the install it was saved for: an install key chunk is damaged";
        parse.endInstall = installKey;
        return parse;
      }
      parse.complete = true;
      parse.position = in.position;
      parse.endInstall = installKey;
      parse.endSlot = slot;
      return parse;
    }
    if (status == ChunkStatus::kBad) return stop("bad chunk header, length or cipher text");
    switch (tag[0]) {
      case 'I':
        // Deciphered bytes of another kind of chunk (a flipped bit makes a
        // value chunk's tag an install's) hold a zero byte before their end.
        if (!IsInstallKeyPayload(payload)) return stop("install key chunk that is no key text");
        installKey = Lower(BytesToString(payload));
        install = &installs[installKey];
        slot = -1;
        if (chunkAt == firstRecordAt) savedForm = true;
        savedForFound = savedForFound || installKey == parse.firstKey;
        break;
      case 'U': {
        if (payload.size() < 2) return stop("short user chunk", false);
        // Its length is 2 as saved: a longer one (a flipped bit) takes in
        // the chunks after it, the keys of its user among them.
        if (payload.size() > 2) return stop("user chunk longer than its slot number", false);
        const uint16_t s = ReadU16(payload.data());
        if (s > kMaxSlot) return stop("user slot out of range", false);
        // The file holds every slot of an install, from 0 in order: a slot
        // out of that order is a damaged number (a flipped bit would
        // otherwise make players without names, or put a player's keys in
        // another's slot).
        if (s != slot + 1) return stop("user slot out of order", false);
        if (install->slots.size() <= s) install->slots.resize(size_t{s} + 1);
        slot = s;
        break;
      }
      case 'K': {
        if (slot < 0 || static_cast<size_t>(slot) >= install->slots.size()) {
          return stop("value before its user chunk");
        }
        if (payload.size() < 2) return stop("short value chunk");
        const uint16_t keyLength = ReadU16(payload.data());
        if (size_t{keyLength} + 2 > payload.size()) return stop("key runs past its chunk");
        // The key's bytes end with its zero byte: where it is not there,
        // the bytes did not decipher as they were saved (a damaged block
        // deciphers to other bytes, and the pad count alone does not see it).
        if (keyLength == 0 || payload[size_t{keyLength} + 1] != 0)
          return stop("value chunk whose key does not end where its length says");
        const TString key = BytesToString(payload.data() + 2, keyLength);
        install->slots[static_cast<size_t>(slot)][key] =
            TByteArray(payload.begin() + 2 + keyLength, payload.end());
        break;
      }
      default: return stop("unknown chunk tag");
    }
  }
}

bool TPrefs::ReadsWhole(const std::vector<uint8_t>& contents) {
  if (contents.empty()) return false;
  // The older form is read as it comes; only the chunk form tells damage.
  if (contents.size() >= 2 && contents[0] == '<' && contents[1] == '>') return true;
  std::map<TString, InstallRecord> scratch;
  return ParseChunks(contents, scratch).complete;
}

void TPrefs::Load() {
  mLoadState = LoadState::kMissing;
  mPreserveOriginal = false;
  mEndSlot = -1;

  TString installText;
  const bool installPresent = ReadInstallText(installText);
  const bool installEmpty = installPresent && installText.Length() == 0;
  if (installPresent && !installEmpty) mInstallKey = installText;
  mInstallKey.MakeLower();
  mCurrent = &SelectInstall(mInstallKey);

  // The file's path, when the file layer finds something under its name.
  const TString path = ResolvePath(mFileName, false);
  const bool found = path.Length() > 0;
  // Something there that cannot be read: the game starts from the first
  // run's settings, and what is there is kept aside at the next save.
  const auto unreadable = [&](const char* what, const char* thing) {
    LogError("The saved preferences and progress \"%s\" %s: the game starts from the first run's "
             "settings, and keeps the %s aside when it next saves",
             path.CStr(), what, thing);
    mLoadState = LoadState::kUnreadable;
    mPreserveOriginal = true;
  };
  if (found && host::os::FolderExists(path.CStr())) {
    unreadable("are a folder, not a file", "folder");
    return;
  }
  // A named pipe or a device is not opened: opening or reading it may wait
  // for ever.
  if (const char* kind = found ? host::os::SpecialFileKind(path.CStr()) : nullptr) {
    unreadable(TString::Format("are not a regular file but %s", kind).CStr(), "file");
    return;
  }
  if (found) RemoveLeftoverSaves(path);
  // A link into a folder that is not there (a synced folder not mounted at
  // this start) stays as the player made it: the run plays from the
  // progress an earlier run kept beside it for this reason, and saves there.
  // Progress kept beside a link that leads somewhere again is taken back:
  // the newer of the two is played and saved through the link, the other
  // kept under a name of its own.
  TString readName = mFileName;
  if (found) {
    const std::string beside = std::string(path.CStr()) + kBesideTheLink;
    const bool keptBeside = host::os::FileExists(beside);
    if (const std::string missing = host::os::LinkIntoMissingFolder(path.CStr());
        !missing.empty()) {
      LogError("The saved preferences and progress \"%s\" are a link to \"%s\", whose folder is "
               "not there: the link is kept, and the game %s \"%s\"",
               path.CStr(), missing.c_str(),
               keptBeside ? "plays from the progress it kept and saves it in"
                          : "starts from the first run's settings and saves them in",
               beside.c_str());
      mSaidDanglingLink = true;
      // The whole run saves beside the link, also once the folder is there
      // again: what is behind the link then (another computer's progress)
      // was never read by this run, and is for the next start to weigh.
      mSaveBeside = true;
      if (keptBeside) readName = mFileName + kBesideTheLink;
    } else if (keptBeside) {
      readName = TakeBackProgressKeptBeside(path.CStr(), beside);
    }
  }
  // The file read, as its damage is named: the copy beside the link where
  // the run plays from it.
  const TString readPath = readName == mFileName ? DisplayName() : ResolvePath(readName, false);
  std::vector<uint8_t> contents;
  const WholeFileRead read = ReadWholeFile(readName, contents, kMaxFileBytes);
  const int why = errno;
  switch (read) {
    case WholeFileRead::kRead:
      break;
    case WholeFileRead::kCannotOpen:
    case WholeFileRead::kCannotRead:
      // Nothing there to open: an empty store, which the first save makes.
      // (Links that go round, or more than the system follows, are there.)
      if (read == WholeFileRead::kCannotOpen && why != ELOOP &&
          !(found && host::os::FileExists(path.CStr())))
        return;
      if (host::os::IsPassingFailure(why) || why == EACCES || why == EPERM || why == ELOOP) {
        // The file is there, but the machine is short of something for the
        // moment (descriptors, memory) or its disk failed a read: another
        // run may read it whole. Nor is a file this run may not read, or
        // one behind links it cannot follow, damaged: the player may mend
        // the rights or the links. This run plays from the first run's
        // settings and saves nothing, so that the file stays as it is; it
        // is neither kept aside nor replaced.
        LogError("The saved preferences and progress \"%s\" cannot be read (%s): the game plays "
                 "from the first run's settings and saves nothing this run, so that the saved "
                 "progress stays as it is",
                 path.CStr(), std::strerror(why));
        mLoadState = LoadState::kUnreadableForNow;
        return;
      }
      unreadable(TString::Format("cannot be read (%s)", std::strerror(why)).CStr(), "file");
      return;
    case WholeFileRead::kTooLarge:
      // Far larger than anything the game writes: not read (which would hold
      // the start up), and kept aside as a damaged file is.
      unreadable(TString::Format("are larger than %zu bytes and are not read", kMaxFileBytes).CStr(),
                 "file");
      return;
  }
  mHadSave = true;
  if (contents.empty()) {
    // Nothing the game writes is empty: an empty file is progress lost (a
    // disk that filled up, a copy cut short). There is nothing in it to keep.
    LogError("The saved preferences and progress \"%s\" are empty: the game starts from the first "
             "run's settings",
             readPath.CStr());
    mLoadState = LoadState::kDamaged;
    return;
  }

  if (contents.size() >= 2 && contents[0] == '<' && contents[1] == '>') {
    LoadLegacy();
    Save();
    return;
  }

  const ChunkParse parse = ParseChunks(contents, mInstalls);
  mEndInstall = parse.endInstall;
  mEndSlot = parse.endSlot;
  if (installEmpty && parse.firstKey.Length() > 0) {
    mInstallKey = parse.firstKey;
    mCurrent = &SelectInstall(mInstallKey);
  }
  if (parse.complete) {
    mLoadState = LoadState::kComplete;
    return;
  }
  LogError("The saved preferences and progress \"%s\" are damaged at byte %zu (%s): the game %s, "
           "and keeps the file aside when it next saves",
           readPath.CStr(), parse.position, parse.why,
           parse.position == 0 ? "starts from the first run's settings" : "keeps what came before");
  mLoadState = LoadState::kDamaged;
  mPreserveOriginal = true;
}

int TPrefs::RemoveLastUserReadWithout(const TString& key) {
  const long last = std::exchange(mEndSlot, -1);
  if (last < 1) return -1;
  const auto found = mInstalls.find(mEndInstall);
  if (found == mInstalls.end()) return -1;
  std::vector<TPrefSlot>& slots = found->second.slots;
  // Only the last slot of its install: one before others (an install listed
  // twice in a hand-made file) was read whole, and removing it would move
  // the users after it.
  const size_t slot = static_cast<size_t>(last);
  if (slot + 1 != slots.size() || slots[slot].count(key) != 0) return -1;
  slots.pop_back();
  // The file was cut short, though maybe at the end of a chunk, where it
  // reads as whole: it is kept aside at the next save, as a damaged one is.
  mLoadState = LoadState::kDamaged;
  mPreserveOriginal = true;
  return &found->second == mCurrent ? static_cast<int>(slot) - 1 : -1;
}

TString TPrefs::TakeBackProgressKeptBeside(const std::string& path, const std::string& beside) {
  // The file a save through the link replaces: where the link leads, or
  // the name itself where it is no link (any more).
  const std::string behind = host::os::FileBehindLinks(path);
  struct stat keptInfo {};
  struct stat behindInfo {};
  if (behind.empty() || stat(beside.c_str(), &keptInfo) != 0) return mFileName;
  const bool behindThere = stat(behind.c_str(), &behindInfo) == 0;
  // One file under both names (the link leads to the copy kept beside it).
  if (behindThere && behindInfo.st_dev == keptInfo.st_dev && behindInfo.st_ino == keptInfo.st_ino)
    return mFileName;
  const TString besideName = mFileName + kBesideTheLink;
  std::string keptBytes, behindBytes;
  errno = 0;
  if (!host::os::ReadWholeFile(beside, keptBytes, kMaxFileBytes + 1)) {
    const TString why = errno != 0 ? TString(std::strerror(errno))
                                   : TString::Format("larger than %zu bytes", kMaxFileBytes);
    LogError("\"%s\" holds the progress saved while the saved preferences and progress \"%s\" led "
             "into a folder that was not there, but cannot be read (%s): it is left as it is, and "
             "the game plays from \"%s\"",
             beside.c_str(), path.c_str(), why.CStr(), behind.c_str());
    return mFileName;
  }
  // A file behind the link that cannot be read now is the load's to say;
  // the copy waits beside it for a run that reads both.
  if (behindThere && !host::os::ReadWholeFile(behind, behindBytes, kMaxFileBytes + 1))
    return mFileName;
  if (behindThere && keptBytes == behindBytes) {
    // The same progress twice: a run that saved it through the link ended
    // before it removed the copy.
    if (mSaveEnabled && unlink(beside.c_str()) == 0)
      Log("Removed \"%s\": it held the same progress as \"%s\"", beside.c_str(), behind.c_str());
    return mFileName;
  }
  const std::vector<uint8_t> keptData(keptBytes.begin(), keptBytes.end());
  const std::vector<uint8_t> behindData(behindBytes.begin(), behindBytes.end());
  const bool keptWhole = ReadsWhole(keptData);
  const bool behindWhole = behindThere && ReadsWhole(behindData);
  const timespec keptAt = keptInfo.st_mtim;
  const timespec behindAt = behindInfo.st_mtim;
  // The newer of the two is played, by the time each was last saved; a
  // file that reads whole before one that does not. On a tie the file
  // behind the link, where the player keeps the progress.
  const bool playKept =
      !behindThere || (keptWhole != behindWhole ? keptWhole : SavedLater(keptAt, behindAt));
  if (!mSaveEnabled) return playKept ? besideName : mFileName;

  const std::string& played = playKept ? beside : behind;
  const timespec& playedAt = playKept ? keptAt : behindAt;
  const timespec& otherAt = playKept ? behindAt : keptAt;
  const bool otherWhole = playKept ? behindWhole : keptWhole;
  // The other is kept beside the file it was, under a name that says what
  // it is: the older progress and when it was saved, or a damaged file.
  const std::string otherBase =
      (playKept ? behind : path) +
      (otherWhole ? ".older-" + SaveTime(otherAt, TimeForm::kInName) : std::string(".damaged"));
  const TString opening = TString::Format(
      "\"%s\" holds the progress saved while the saved preferences and progress \"%s\" led into a "
      "folder that was not there",
      beside.c_str(), path.c_str());
  TString why;
  if (!behindThere) {
    why = TString::Format("; \"%s\" is not there", behind.c_str());
  } else if (keptWhole != behindWhole) {
    why = TString::Format("; \"%s\" (saved %s) reads whole and \"%s\" (saved %s) does not",
                          played.c_str(), SaveTime(playedAt, TimeForm::kInText).c_str(),
                          (playKept ? behind : beside).c_str(),
                          SaveTime(otherAt, TimeForm::kInText).c_str());
  } else if (!SavedLater(keptAt, behindAt) && !SavedLater(behindAt, keptAt)) {
    why = TString::Format("; it and \"%s\" were saved at the same moment (%s)", behind.c_str(),
                          SaveTime(keptAt, TimeForm::kInText).c_str());
  } else {
    why = TString::Format("; \"%s\" (saved %s) is newer than \"%s\" (saved %s)", played.c_str(),
                          SaveTime(playedAt, TimeForm::kInText).c_str(),
                          (playKept ? behind : beside).c_str(),
                          SaveTime(otherAt, TimeForm::kInText).c_str());
  }
  // A time ahead of the clock: the clock of this computer is wrong now, or
  // was when that file was saved; both files are kept, and the player
  // hears which may hold the later progress.
  constexpr time_t kClockSlackSeconds = 60;
  if (behindThere && playedAt.tv_sec > std::time(nullptr) + kClockSlackSeconds)
    why += TString::Format(" (its time lies ahead of this computer's clock, which may be wrong: "
                           "\"%s\" may hold the later progress)",
                           (playKept ? behind : beside).c_str());

  if (playKept) {
    std::string keptAs;
    int error = 0;
    const host::os::ReplaceResult result = host::os::ReplaceFileDurably(
        path, keptBytes, behindThere ? otherBase : std::string(), &keptAs, &error);
    if (result != host::os::ReplaceResult::kReplaced &&
        result != host::os::ReplaceResult::kFolderFlushFailed) {
      // The progress stays where it is, and this run's saves go there too:
      // nothing of it is lost, and a later run writes it through the link.
      LogError("%s%s: the game plays from \"%s\", but cannot save it through the link (%s), so it "
               "saves there and leaves \"%s\" as it is",
               opening.CStr(), why.CStr(), beside.c_str(), std::strerror(error), behind.c_str());
      mSaveBeside = true;
      return besideName;
    }
    // Through the link, whole: the copy beside it has done its work.
    const bool removed = unlink(beside.c_str()) == 0;
    const int removeError = errno;
    LogError(
        "%s%s: the game plays from it and saves it through the link%s", opening.CStr(), why.CStr(),
        keptAs.empty() ? ""
                       : TString::Format(", keeping %s as \"%s\"",
                                         otherWhole ? "the older progress" : "the damaged file",
                                         keptAs.c_str())
                             .CStr());
    if (!removed)
      Log("\"%s\" cannot be removed (%s): it holds the same progress as \"%s\"", beside.c_str(),
          std::strerror(removeError), behind.c_str());
    return mFileName;
  }
  const std::string keptAs = host::os::KeepFileAside(beside, otherBase);
  if (keptAs.empty()) {
    LogError("%s%s: the game plays from \"%s\"; \"%s\" cannot be kept aside (%s) and is left as it "
             "is",
             opening.CStr(), why.CStr(), behind.c_str(), beside.c_str(), std::strerror(errno));
  } else {
    LogError("%s%s: the game plays from \"%s\" and keeps %s as \"%s\"", opening.CStr(), why.CStr(),
             behind.c_str(), otherWhole ? "the older progress" : "the damaged file",
             keptAs.c_str());
  }
  return mFileName;
}

void TPrefs::LoadLegacy() {
  TXmlNode outer;
  outer.LoadFile(mFileName.CStr());
  TXmlNode deciphered;
  const TXmlNode* inner = &outer;
  bool readable = true;
  if (mKeyText.Length() > 0) {
    inner = &deciphered;
    readable = DecipherLegacyDocument(outer, mCipher, deciphered);
  }

  const std::vector<const TXmlNode*> installs = FindLegacyInstalls(*inner);
  TString installText;
  if (ReadInstallText(installText)) {
    if (installText.Length() > 0) {
      mInstallKey = Lower(installText);
    } else if (!installs.empty()) {
      mInstallKey = Lower(installs.front()->GetAttribute("lvinstallkey"));
    }
  }

  for (const TXmlNode* element : installs) {
    InstallRecord& record = SelectInstall(Lower(element->GetAttribute("lvinstallkey")));
    for (size_t s = 0; s < element->GetChildCount(); ++s) {
      if (s > static_cast<size_t>(kMaxSlot)) {
        Log("ERROR: legacy preferences hold more than %d user slots; the rest is left out",
            kMaxSlot);
        readable = false;
        break;
      }
      if (record.slots.size() < s + 1) record.slots.resize(s + 1);
      TXmlNode* slotElement = element->GetChild(s);
      TString name, value;
      slotElement->ResetAttributeIterator();
      while (slotElement->NextAttribute(name, value)) record.slots[s][name] = StringToBytes(value);
    }
  }
  mCurrent = &SelectInstall(mInstallKey);

  if (readable) {
    mLoadState = LoadState::kComplete;
  } else {
    LogError("The saved preferences and progress \"%s\" (an older form) could not be read "
             "completely: the game keeps what it read and keeps the file aside when it next saves",
             DisplayName().CStr());
    mLoadState = LoadState::kDamaged;
    mPreserveOriginal = true;
  }
}

void TPrefs::AppendEncipheredChunk(TByteArray& out, const char* tag, const TByteArray& payload) {
  // Enciphered once, into a buffer of the size it takes.
  TByteArray enciphered(TCipher::EncipheredLength(payload.size()));
  mCipher.Encrypt(payload.data(), payload.size(), enciphered.data(), enciphered.size(), false);
  AppendBytes(out, tag, 4);
  AppendU32(out, static_cast<uint32_t>(enciphered.size()));
  AppendBytes(out, enciphered.data(), enciphered.size());
}

void TPrefs::WriteUserChunks(const TPrefSlot& slot, TByteArray& out) {
  for (const auto& [key, value] : slot) {
    TByteArray payload;
    const TByteArray keyBytes = StringToBytes(key);
    AppendU16(payload, static_cast<uint16_t>(keyBytes.size()));
    AppendBytes(payload, keyBytes.data(), keyBytes.size());
    AppendBytes(payload, value.data(), value.size());
    AppendEncipheredChunk(out, "KVPR", payload);
  }
}

size_t TPrefs::FileBytes() const {
  // The chunks as BuildFile lays them out, measured without enciphering.
  const auto chunk = [](size_t payload) { return kChunkHeaderSize + TCipher::EncipheredLength(payload); };
  size_t bytes = chunk(StringToBytes(mInstallKey).size());
  for (const auto& [key, record] : mInstalls) {
    bytes += chunk(StringToBytes(key).size());
    for (const TPrefSlot& slot : record.slots) {
      bytes += kChunkHeaderSize + 2;
      for (const auto& [name, value] : slot) bytes += chunk(2 + StringToBytes(name).size() + value.size());
    }
  }
  return bytes;
}

TByteArray TPrefs::BuildFile() {
  TByteArray out;
  AppendEncipheredChunk(out, "IKEY", StringToBytes(mInstallKey));
  for (const auto& [key, record] : mInstalls) {
    AppendEncipheredChunk(out, "IKEY", StringToBytes(key));
    for (size_t s = 0; s < record.slots.size(); ++s) {
      AppendBytes(out, "USER", 4);
      AppendU32(out, 2);
      AppendU16(out, static_cast<uint16_t>(s));
      WriteUserChunks(record.slots[s], out);
    }
  }
  return out;
}

bool TPrefs::Save() {
  if (!mSaveEnabled) return true;
  // Said once, when the load found the file unreadable for now.
  if (mLoadState == LoadState::kUnreadableForNow) return false;
  const TByteArray contents = BuildFile();
  if (contents.size() > kMaxFileBytes) {
    SaySaveFailure(kTooLargeToSave,
                   TString::Format("The preferences and progress are not saved: they take %zu "
                                   "bytes, more than the %zu the game reads back",
                                   contents.size(), kMaxFileBytes));
    return false;
  }
  return WriteFile(contents);
}

void TPrefs::RemoveLeftoverSaves(const TString& path) {
  if (!mSaveEnabled || mLeftoversRemoved || path.Length() == 0 || path.CharAt(0) == '@' ||
      path.CharAt(0) == '&')
    return;
  mLeftoversRemoved = true;
  // Every file a save writes: the file (and the one behind it, where it is
  // a link), and the one beside a link into a folder that is not there.
  host::os::AbandonedNewFiles found;
  for (const std::string& written :
       {std::string(path.CStr()), std::string(path.CStr()) + kBesideTheLink}) {
    host::os::AbandonedNewFiles beside = host::os::RemoveAbandonedNewFiles(written);
    found.removed.insert(found.removed.end(), beside.removed.begin(), beside.removed.end());
    found.untested.insert(found.untested.end(), beside.untested.begin(), beside.untested.end());
  }
  for (const std::string& removed : found.removed)
    Log("Removed \"%s\": an unfinished save of a copy of the game that ended as it saved",
        removed.c_str());
  // One that cannot be told from the save of a copy running now is left
  // where it is: removing it could fail that copy's save.
  if (!found.untested.empty()) {
    const host::os::UntestedNewFile& first = found.untested.front();
    const size_t others = found.untested.size() - 1;
    const TString which =
        others == 0 ? TString("is left as it is: it")
                    : TString::Format("and %zu other%s like it are left as they are: each", others,
                                      others == 1 ? "" : "s");
    LogError("\"%s\" %s may be the unfinished save of a copy of the game that runs now, and the "
             "game cannot tell (%s)",
             first.path.c_str(), which.CStr(), std::strerror(first.errorNumber));
  }
}

std::string TPrefs::SaveBesideADanglingLink(const std::string& resolved) {
  const std::string missing = host::os::LinkIntoMissingFolder(resolved);
  if (missing.empty()) return std::string();
  const std::string beside = resolved + kBesideTheLink;
  if (!mSaidDanglingLink)
    LogError("The preferences and progress cannot be saved through \"%s\": it is a link to "
             "\"%s\", whose folder is not there; the link is kept, and the progress is saved in "
             "\"%s\"",
             resolved.c_str(), missing.c_str(), beside.c_str());
  mSaidDanglingLink = true;
  // The rest of the run saves there too: a folder that comes back as the
  // game runs may bring progress saved elsewhere meanwhile, which the next
  // start weighs against this.
  mSaveBeside = true;
  return beside;
}

void TPrefs::SaySaveFailure(int kind, const TString& message) {
  LogErrorFirstTime(mSaidSaveFailures.insert(kind).second, message);
}

bool TPrefs::WriteFile(const TByteArray& contents) {
  const TString resolved = ResolvePath(mFileName, false);
  if (resolved.Length() == 0 || resolved.CharAt(0) == '@' || resolved.CharAt(0) == '&') {
    SaySaveFailure(kNotAFileToWrite,
                   TString::Format("The preferences and progress are not saved: \"%s\" is not a "
                                   "file the game can write",
                                   mFileName.CStr()));
    return false;
  }
  RemoveLeftoverSaves(resolved);
  // A link to the file (into a folder kept elsewhere) is saved through: the
  // file behind it is replaced, and a damaged one is kept beside it. One
  // into a folder that is not there stays, and the progress goes beside it.
  // A run whose progress could not be written through the link at the
  // start saves beside it, where it plays from.
  std::string target = mSaveBeside ? std::string(resolved.CStr()) + kBesideTheLink
                                   : host::os::FileBehindLinks(resolved.CStr());
  if (target.empty()) target = SaveBesideADanglingLink(resolved.CStr());
  if (target.empty()) target = resolved.CStr();
  const std::string folder(base::ParentFolder(target));
  if (!folder.empty()) host::os::CreateFolders(folder);

  // Only once the new file is complete does a file that could not be read
  // make way for it, kept under a name of its own ("prefs.dat.damaged",
  // "prefs.dat.damaged.2", ...): an earlier copy may hold the player's
  // earlier progress.
  // Whatever stands there is kept, a link (to a device, say) included.
  struct stat standing {};
  const bool present = lstat(target.c_str(), &standing) == 0;
  const bool keepOld = mPreserveOriginal && present;
  const std::string aside = target + ".damaged";
  const std::string bytes(contents.begin(), contents.end());
  using host::os::ReplaceResult;
  std::string keptAs;
  int errorNumber = 0;
  const ReplaceResult result = host::os::ReplaceFileDurably(
      target, bytes, keepOld ? aside : std::string(), &keptAs, &errorNumber);
  if (!keptAs.empty()) {
    LogError("The damaged preferences file \"%s\" is kept as \"%s\"", target.c_str(),
             keptAs.c_str());
    mKeptAs = TString(keptAs.c_str());
    mPreserveOriginal = false;
  }
  // A failed save leaves the last saved file whole; the player hears once
  // for each kind of failure, with the system's reason (a full disk, a file
  // too large, a folder without rights), that progress is not being kept,
  // and what of the last save is there: a file, or nothing (never saved,
  // or the file or its folder moved or replaced while the game ran).
  const char* why = std::strerror(errorNumber);
  const int kind = static_cast<int>(result);
  struct stat now {};
  const bool fileThere = lstat(target.c_str(), &now) == 0 && S_ISREG(now.st_mode);
  const auto lastSave = [&](const TString& keeps) {
    return fileThere ? keeps
                     : TString(mHadSave ? "the last save is no longer there"
                                        : "nothing was saved before");
  };
  switch (result) {
    case ReplaceResult::kReplaced:
      mPreserveOriginal = false;
      mHadSave = true;
      return true;
    case ReplaceResult::kWriteFailed:
      SaySaveFailure(kind, TString::Format("The preferences and progress are not saved: a new \"%s\" "
                                           "cannot be written (%s); %s",
                                           target.c_str(), why,
                                           lastSave(TString::Format("\"%s\" keeps the last save",
                                                                    target.c_str()))
                                               .CStr()));
      return false;
    case ReplaceResult::kKeepOldFailed:
      SaySaveFailure(kind, TString::Format("The preferences and progress are not saved: the damaged "
                                           "\"%s\" cannot be kept aside (%s)",
                                           target.c_str(), why));
      return false;
    case ReplaceResult::kRenameFailed:
      SaySaveFailure(kind, TString::Format("The preferences and progress are not saved: the new file "
                                           "cannot take the place of \"%s\" (%s); %s",
                                           target.c_str(), why,
                                           lastSave("it keeps the last save").CStr()));
      return false;
    case ReplaceResult::kFolderFlushFailed:
      mHadSave = true;
      SaySaveFailure(kind, TString::Format("The preferences and progress may not survive a power "
                                           "cut: the folder of \"%s\" cannot be flushed (%s)",
                                           target.c_str(), why));
      return false;
  }
  return false;
}
