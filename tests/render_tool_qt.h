#pragma once
// The renderer's arguments and frame names in Qt's types, for tests that build their
// paths and argument lists with Qt.

#include <cstdint>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "tools/render_command_line.h"
#include "tools/render_job.h"

inline std::vector<std::string> StdArguments(const QStringList& arguments)
{
    std::vector<std::string> list;
    for (const QString& argument : arguments)
        list.push_back(argument.toStdString());
    return list;
}

// `arguments` as the process would get them, the program first.
inline ParsedArguments ParseArguments(const QStringList& arguments)
{
    return ParseRenderArguments(StdArguments(arguments));
}

inline QString FramePath(const QString& folder, uint64_t index)
{
    return QString::fromStdString(FramePath(folder.toStdString(), index));
}
