#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/platform/prefs/cipher/cipher.h"
#include "core/platform/prefs/prefs_bytes.h"
#include "core/platform/text/string.h"

// One slot of preferences: keys and their values (text bytes and a NUL).
using TPrefSlot = std::map<TString, TByteArray>;

// The preferences of one installation: slot 0 holds the global keys, slot
// u + 1 those of user u.
struct InstallRecord {
  std::vector<TPrefSlot> slots;
};

// The player's preferences and progress: text values under text keys, one
// set of global keys and one set per user, kept in "user:prefs.dat".
//
// The file holds the data of several installations side by side, each under
// its install key; the running game works on the record of its own key. It
// is a sequence of chunks: a 4-byte tag ("IKEY", "USER" or "KVPR"), a
// little-endian 32-bit payload length (1 to 4194304) and the payload; IKEY
// and KVPR payloads are enciphered with the cipher keyed from the setting
// "encryptionkey". An older XML form (beginning "<>") is read and converted.
//
// Saving never loses data: the file is written anew, flushed to the disk and
// renamed over the old one, and the folder is flushed after the rename, so
// that neither a killed process nor a power cut leaves an empty or partial
// file (host::os::ReplaceFileDurably); what a copy killed as it saved left
// beside the file is removed at the next start, told from the save of a copy
// running now by the lock that save holds on it. A file that is a link is
// saved through: the file behind it is replaced. A link into a folder that
// is not there (a synced folder not mounted) is kept as it is: the progress
// goes beside it, to "<name>.local", which a run that finds the link so
// again plays from (a run that met the link so saves there to its end,
// also once the folder comes back as it runs); a run that finds the link
// leading somewhere again plays the newer of the two and writes it through
// the link, keeping the other
// (TakeBackProgressKeptBeside); all of it is said. A named pipe or a device
// in the file's place is never opened: it is kept aside as a damaged file
// is. A file that could not be read
// completely is first moved aside rather than replaced, to "<name>.damaged"
// or, when that name is taken by an earlier copy, "<name>.damaged.2", ...:
// every damaged copy is kept. A file that is there but could not be opened
// or read for a passing reason of the machine (too many open files, no
// memory, a failed disk read), or that this run may not read (its rights,
// links it cannot follow), is neither: the run plays from the first run's
// settings and saves nothing, so that the next run reads the file as it
// was. Damage, and the copy's name, are said on
// standard error as well as in the log (LogError): a player whose progress
// falls back to the first run's needs to hear it, as does one whose
// progress cannot be saved (a full disk), once for each kind of failure.
// Main thread only.
class TPrefs {
 public:
  // The largest slot number the file form keeps.
  static constexpr int kMaxSlot = 1024;
  // The largest chunk payload, enciphered.
  static constexpr uint32_t kMaxChunkLength = 0x400000;
  // The largest file read: far above what any game keeps (a few kilobytes),
  // and a bound on what a stray file in its place holds the start up with.
  // A larger file is not read and is kept aside as a damaged one; a store
  // that would need more is not saved (it could not be read back).
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;

  // Keys the cipher from the setting "encryptionkey", takes the install key
  // from the setting "installkey" ("unknown" without one), and loads
  // "user:prefs.dat". With `saveEnabled` false, nothing is ever written.
  explicit TPrefs(bool saveEnabled);
  // The same with the key text, install key and file given directly.
  TPrefs(bool saveEnabled, const TString& keyText, const TString& installKey,
         const TString& fileName = "user:prefs.dat");
  ~TPrefs();
  TPrefs(const TPrefs&) = delete;
  TPrefs& operator=(const TPrefs&) = delete;

  // The value of a key for a user (-1 for the global keys), or the default
  // when the user's slot or the key does not exist. Never creates slots.
  TString GetPref(const TString& key, const TString& defaultValue, int user) const;
  // Whether the store holds the key for the user (-1 for the global keys).
  bool HasPref(const TString& key, int user) const;
  // Stores a value, growing the slots to include the user's; with `saveNow`
  // the file is written at once. False when the value was refused (a user
  // out of range, a key or value too long for the file form, or, saved at
  // once, a value that would make the file larger than kMaxFileBytes: the
  // key keeps what it held and the rest is saved) or the save failed; both
  // are logged.
  bool SetPref(const TString& key, const TString& value, int user, bool saveNow);
  int GetIntPref(const TString& key, int defaultValue, int user) const;
  bool SetIntPref(const TString& key, int value, int user, bool saveNow);

  // The number of users of the running install (the global slot not counted).
  int GetUserCount() const;
  // Removes a user's slot; the users above it move down by one. Memory only.
  void RemoveUser(int user);

  // Writes the whole store. True when written (or when saving is switched
  // off); false when the file could not be written, said with the system's
  // reason (SaySaveFailure); the last saved file is then left whole. False,
  // with nothing written or said, in a run whose load could not read the
  // file for now (kUnreadableForNow): the load said so.
  bool Save();
  // Reads the store; the constructor calls it.
  void Load();
  // Reads the older XML form.
  void LoadLegacy();
  // The record of an install key (lower-case), created empty when new.
  InstallRecord& SelectInstall(const TString& installKey);

  // What the last load found.
  enum class LoadState {
    kMissing,     // no file: an empty store
    kComplete,    // every chunk read
    kDamaged,     // the reader stopped early: what came before is kept
    kUnreadable,  // the file exists but could not be opened: kept aside at the next save
    kUnreadableForNow,  // the file exists but could not be opened or read for a passing
                        // reason (descriptors or memory short, a failed read) or one that is
                        // no damage of its own (no right to read it, links that go round or
                        // are more than the system follows): nothing is saved this run
  };
  LoadState GetLoadState() const { return mLoadState; }
  const TString& GetInstallKey() const { return mInstallKey; }
  // The path the damaged file was last kept under; empty when none was.
  const TString& GetKeptCopy() const { return mKeptAs; }
  // Removes the user among whose keys the last load's reading ended (the
  // file's end, or its damage) when what was read of them lacks `key`, one
  // every user has and the last of its keys (a name): the file was cut
  // short or damaged there, maybe at the end of a chunk, where it reads as
  // whole, and a user without the key is none to play or to write back.
  // The file is then taken as damaged: it is kept aside at the next save,
  // holding what was read of the user. Once for a load. Answers the index
  // of the user removed from the running install's users, or -1 (none, or
  // one of another install).
  int RemoveLastUserReadWithout(const TString& key);
  // The file's path for a player, or its name where it has none.
  TString DisplayName() const;

 private:
  struct ChunkReader;
  enum class ChunkStatus { kRead, kEnd, kBad };
  // How reading the chunks of a file ended.
  struct ChunkParse {
    bool complete = false;      // every chunk was read
    size_t position = 0;        // where the reading stopped
    const char* why = nullptr;  // why it stopped before the end
    TString firstKey;           // the first chunk's install key, lower-cased; empty without one
    TString endInstall;         // the install whose chunks were read when the reading ended
    long endSlot = -1;          // the slot whose keys were read then; -1 for none
  };

  // The stored bytes of a key for a user, or null.
  const TByteArray* FindPref(const TString& key, int user) const;
  ChunkStatus ReadChunk(ChunkReader& in, TByteArray& payload, char tag[4]);
  // Reads the chunks of a file's bytes into `installs`, up to the end or
  // the first damage (what came before is kept).
  ChunkParse ParseChunks(const std::vector<uint8_t>& contents,
                         std::map<TString, InstallRecord>& installs);
  // Whether a file's bytes read whole (the older form is taken as whole).
  bool ReadsWhole(const std::vector<uint8_t>& contents);
  void AppendEncipheredChunk(TByteArray& out, const char* tag, const TByteArray& payload);
  void WriteUserChunks(const TPrefSlot& slot, TByteArray& out);
  TByteArray BuildFile();
  // The size of the file BuildFile would build.
  size_t FileBytes() const;
  bool WriteFile(const TByteArray& contents);
  // Says that a save failed: on standard error and in the log the first
  // time for its kind (the host's ReplaceResult, or one of the kinds
  // below), in the log alone after that, so that every save does not repeat
  // it.
  void SaySaveFailure(int kind, const TString& message);
  static constexpr int kNotAFileToWrite = -1;
  static constexpr int kTooLargeToSave = -2;
  // Removes, once for the store, the new files that copies of the game
  // killed as they saved left beside every file the saves write: the file
  // at `path` (a disk path), the one behind it where it is a link, and the
  // one kept beside a link into a folder that is not there ("<name>.local");
  // those of copies still saving hold a lock on them and are left, and so
  // are those whose lock cannot be tested (said). Nothing when saving is
  // off.
  void RemoveLeftoverSaves(const TString& path);
  // Where the saves go while the file is a link into a folder that is not
  // there: beside the link, under its name and this ending.
  static constexpr const char* kBesideTheLink = ".local";
  // The path a save writes when `resolved` (the file's path) is a link into
  // a folder that is not there (said once): beside the link; empty when it
  // is no such link.
  std::string SaveBesideADanglingLink(const std::string& resolved);
  // The progress kept beside `path` (at `beside`) while it was a link into
  // a folder that was not there, met by a start that finds the link leading
  // somewhere again (or a file in its place): the newer of the two, by the
  // time each was last saved (one that reads whole before one that does
  // not; on a tie, the file behind the link), is played and written
  // through the link, and the other is kept beside the file it was, as
  // "<file>.older-<when it was saved>" ("<file>.damaged" for one that does
  // not read whole); the copy beside the link goes once its progress is
  // through. Said once. Answers the name the load reads. Where the progress
  // cannot be written through the link (a full disk, a folder without
  // rights), the run plays from the copy and saves beside the link, said.
  TString TakeBackProgressKeptBeside(const std::string& path, const std::string& beside);
  // Reads "install.txt": false when it does not open; `text` is its content.
  static bool ReadInstallText(TString& text);

  TCipher mCipher;
  std::map<TString, InstallRecord> mInstalls;
  InstallRecord* mCurrent = nullptr;
  TString mKeyText;
  TString mFileName;
  TString mInstallKey;
  bool mSaveEnabled;
  LoadState mLoadState = LoadState::kMissing;
  // Set while the file on disk holds data the store could not read; the
  // next save moves it aside before writing.
  bool mPreserveOriginal = false;
  TString mKeptAs;
  // Where the last load's reading ended: the install and the slot whose
  // keys were being read (-1: none, or not among a slot's keys).
  TString mEndInstall;
  long mEndSlot = -1;
  std::set<int> mSaidSaveFailures;
  // Keys whose value was refused as too long (for an entry, or for the
  // file) and said so.
  std::set<TString> mSaidTooLong;
  bool mLeftoversRemoved = false;
  // The link into a folder that is not there has been said.
  bool mSaidDanglingLink = false;
  // This run saves beside the link: the progress kept there could not be
  // written through it at the start, or the link led into a folder that
  // was not there at the start or at a save (a folder that comes back as
  // the game runs is for the next start to take back from).
  bool mSaveBeside = false;
  // Whether a save was there this run: a file the load read, or one a save
  // of this run wrote.
  bool mHadSave = false;
};
