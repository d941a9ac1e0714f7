#pragma once

// Turning a console program's output into text.

#include <QByteArray>
#include <QString>

namespace maro {

/// The text of bytes a console program such as netsh wrote.
QString decodeConsoleOutput(const QByteArray &bytes);

} // namespace maro
