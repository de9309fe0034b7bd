// An output file that appears complete or not at all.
//
// The bytes go to a temporary file in the target's directory, which takes
// the target's place only on Commit().  Until then the target stays as it
// was; a file never committed is removed, also when a signal stops the
// tool (signals.h).  Where Linux allows it the temporary file has no name
// until Commit() links it in, so not even SIGKILL or a power cut can leave
// it behind: a new target is linked in under its own name, and a file that
// replaces another has a temporary name only between the link and the
// rename that follows it, two calls made while signals are held off.
// Elsewhere the temporary file is a hidden file with a short name of its
// own from the start.
//
// Which names are replaced and which are written through is told in
// output_target.h.  A replaced file keeps its metadata (file_metadata.h); a
// new one is created as the shell's ">" creates it, with the permissions
// that the umask or the directory's default ACL leave.  A file with other
// hard links gets a new inode, so the other names keep the old bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/files/output_target.h"

namespace morvane::cli {

class AtomicFile {
 public:
  // Whether the temporary file may be made without a name.
  enum class Unnamed { WherePossible, Never };
  // Whether Seal() waits until the bytes are on the disk, so that a power
  // cut after Commit() leaves the new file and not an empty one.  That
  // matters where the file replaced holds the only copy of its text (the
  // input rewritten in place); a file its input can make again is left to
  // the system to write back, as cp and sed leave theirs.
  enum class Flush { ToDisk, ToSystem };

  // Throws Failure when the file cannot be created.
  explicit AtomicFile(const std::string& target, Unnamed unnamed = Unnamed::WherePossible,
                      Flush flush = Flush::ToDisk);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::string_view bytes);
  // Whether WriteAt may be used: the bytes go into a file of their own
  // that is not sent on to the disk as they come (not where the target is
  // written through, nor for --in-place).
  bool CanWriteAt() const;
  // Writes `bytes` at `offset`, safe beside other calls of it on other
  // threads.  Throws Failure.
  void WriteAt(std::string_view bytes, std::uint64_t offset);
  // Does all that Commit() does but the last steps, which put the file in
  // the target's place.  A batch seals every target before it commits
  // any.  An unnamed file stays open and unnamed.  Throws Failure.
  void Seal();
  // Puts the written bytes in the target's place, signals held off
  // meanwhile.  Throws Failure.
  void Commit();

 private:
  // Gives the unnamed temporary file a name, for the rename.
  void Name();
  // Links the unnamed file in under the target's name, where none is yet.
  bool LinkAsTarget();

  std::string what_;  // the target as the user named it, for messages
  OutputTarget target_;
  std::string temporary_;  // the temporary file's name while it has one
  bool flushed_;           // Seal() waits for the disk
  bool unnamed_ = false;   // the temporary file is still to be linked in
  bool sealed_ = false;
  int fd_ = -1;
};

// For tests: `hook` is called with the name of each step a file takes
// toward its target: "sealed" (Seal() done), "linked" (an unnamed file has
// its temporary name), "committed" (the file is in the target's place).
// Nothing is called where it is unset, as it is in the tool.
void SetCommitStepHook(void (*hook)(const char* step));

}  // namespace morvane::cli
