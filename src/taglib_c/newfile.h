#pragma once

// The new file of a save, beside the one it replaces, and what it takes over from it.

#include <sys/stat.h>

#include <string>

namespace TagLibC {

// A file in the folder that gets a name only once it is complete and on disk, so that a crash
// before leaves nothing behind (Linux). Where the system cannot make one, it has a hidden name
// from the start. Removed on destruction unless it replaced its target. Its hidden name,
// ".tag_c-PID-N", holds the process's id, and the process holds a lock on it for as long as the
// name is its own: a process killed between naming the new file and renaming it leaves a copy
// that the next save in the folder can tell from one in use, and removes.
class NewFile
{
public:
    explicit NewFile(const std::string &folder);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Negative when it could not be made (errno says why).
    int fd() const { return m_fd; }
    // Names it beside its final name, through the open descriptor: before close().
    bool name(std::string &problem);
    // A failed close can be a failed write (NFS): it is one.
    bool close(std::string &problem);
    bool replace(const std::string &path, std::string &problem);

private:
    bool giveName();
    bool linkWithoutProc(const std::string &name) const;
    std::string nextName() const;
    void holdLock();

    std::string m_folder;
    std::string m_name;
    int m_fd = -1;
    // The lock outlives close(), which comes before the rename.
    int m_lock = -1;
};

// Removes the hidden new files in the folder that saves left when their process was killed
// before the rename: no process holds their lock, and the process whose id they bear is gone or
// began after they were last written. Nothing else is touched.
void removeLeftovers(const std::string &folder);

// Gives the new file the old one's owner and group where they differ; false when it does not
// have them afterwards (another user's file, or a group the writer is not in).
bool takeOwner(int fd, const struct stat &original);
// The old file's permission bits. A file system that keeps none (FAT, exFAT) refuses to set
// them, but shows the old ones already: that is no failure.
bool takeMode(int fd, const struct stat &original, std::string &problem);
// Extended attributes (labels and tags set by the user or a file manager) and the ACL.
bool copyAttributes(int source, int target, std::string &problem);
// Makes a rename in the folder durable; a failure changes nothing already done.
void syncFolder(const std::string &folder);

} // namespace TagLibC
