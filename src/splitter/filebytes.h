#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>

namespace Mp3FileParts {

// A whole file in memory. Where the system offers them (Linux), a large block asks for huge
// pages: filling hundreds of megabytes of 4 KiB pages costs more in page faults than the copy.
class FileBytes
{
public:
    // No block (a null data()) when the memory cannot be had.
    explicit FileBytes(qsizetype size);

    char *data() { return m_data.get(); }
    qsizetype size() const { return m_size; }
    QByteArrayView view() const { return QByteArrayView(m_data.get(), m_size); }
    void truncate(qsizetype size) { m_size = qMin(m_size, size); }

private:
    struct Free
    {
        void operator()(char *block) const;
    };
    std::unique_ptr<char, Free> m_data;
    qsizetype m_size = 0;
};

} // namespace Mp3FileParts
