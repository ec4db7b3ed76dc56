/*
 * Allocates a file-sized block, using plain malloc below 2 MiB and 2 MiB-aligned memory above,
 * which is advised as huge pages where madvise exists; a failed allocation leaves size zero.
 */
#include "splitter/filebytes.h"

#include <cstdlib>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace Mp3FileParts {

FileBytes::FileBytes(qsizetype size)
    : m_size(size)
{
    constexpr size_t hugePage = 2 * 1024 * 1024;
    // An empty file still asks for one byte, so a null block means only failure.
    const auto bytes = size_t(qMax<qsizetype>(size, 1));
    if (bytes < hugePage) {
        m_data.reset(static_cast<char *>(std::malloc(bytes)));
    } else {
        // aligned_alloc needs a whole number of alignments, so 3 MiB becomes 4 MiB.
        const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        m_data.reset(static_cast<char *>(std::aligned_alloc(hugePage, rounded)));
#ifdef MADV_HUGEPAGE
        if (m_data)
            madvise(m_data.get(), rounded, MADV_HUGEPAGE); // only a hint
#endif
    }
    if (!m_data)
        m_size = 0;
}

void FileBytes::Free::operator()(char *block) const
{
    // Frees blocks from both malloc and aligned_alloc.
    std::free(block);
}

} // namespace Mp3FileParts
