#include "update/UpdateMerge.h"

#include "app/Ansi.h"
#include "catalogue/CategoryListModel.h"
#include "update/UpdateServer.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace UpdateMerge {

QStringList newNames(const QStringList& listed, const CurrentCategory& category) {
    QStringList fresh;
    for (const QString& name : listed)
        if (!category.contains(name))
            fresh << name;
    return fresh;
}

QStringList scratchFiles(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = CategoryListModel::compareNames(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

Outcome merge(CurrentCategory& category, const QString& folder, const QStringList& files,
              const QStringList& wanted, const std::function<void(const QString&)>& taking) {
    Outcome outcome;
    outcome.asked = int(wanted.size());
    const QSet<QString> asked(wanted.cbegin(), wanted.cend());
    QSet<QString> delivered;
    QList<NewEntry> entries;
    entries.reserve(files.size());
    for (const QString& name : files) {
        // Only what this check asked for, and never a name that could leave the folder.
        if (!asked.contains(name) || delivered.contains(name) || !UpdateServer::isSafeName(name))
            continue;
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly) || file.size() > UpdateServer::kMaxRecordSize)
            continue;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            continue;
        delivered.insert(name);
        if (taking)
            taking(name);
        const QString text = Ansi::decode(bytes);
        if (text.isEmpty() || category.contains(name)) {
            ++outcome.refused;
            continue;
        }
        entries.append(NewEntry{name, text});
    }
    outcome.notFetched = outcome.asked - int(delivered.size());
    if (!entries.isEmpty()) {
        outcome.store = category.appendMany(entries);
        if (outcome.store.ok())
            outcome.added = int(entries.size());
    }
    return outcome;
}

QString partialMessage(const Outcome& outcome) {
    QStringList lines;
    lines << QStringLiteral("Добавлено записей: %1 из %2.").arg(outcome.added).arg(outcome.asked);
    if (outcome.notFetched)
        lines << QStringLiteral("Не удалось загрузить: %1.").arg(outcome.notFetched);
    if (outcome.refused)
        lines << QStringLiteral("Отклонено (пустой текст или такая запись уже есть): %1.")
                     .arg(outcome.refused);
    if (outcome.unsafe)
        lines << QStringLiteral("Пропущено недопустимых имён в списке сервера: %1.")
                     .arg(outcome.unsafe);
    return lines.join(QLatin1Char('\n'));
}

} // namespace UpdateMerge
