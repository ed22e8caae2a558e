#include "qt/TextBytes.h"

#include <QByteArray>
#include <QFile>

#include <string_view>

#include "engine/ConversionRun.h"
#include "platform/TextEncoding.h"

namespace kovrin::qt {

namespace {

std::string BytesOf(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray ArrayOf(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

std::filesystem::path PathFromText(const QString& text) {
    return std::filesystem::path(BytesOf(QFile::encodeName(text)));
}

QString TextFromPath(const std::filesystem::path& path) {
    return QFile::decodeName(ArrayOf(path.string()));
}

std::string Cp932FromText(const QString& text) {
    return platform::Cp932FromUtf8(BytesOf(text.toUtf8()));
}

QString MessageText(const std::string& text) {
    const std::string_view whole(text);
    for (const std::string_view sentence : {messages::kSourceMissing, messages::kOverwrite}) {
        if (whole.size() >= sentence.size() && whole.ends_with(sentence)) {
            const std::string_view path = whole.substr(0, whole.size() - sentence.size());
            return QFile::decodeName(ArrayOf(path)) + QString::fromUtf8(ArrayOf(sentence));
        }
    }
    return QString::fromUtf8(ArrayOf(whole));
}

}  // namespace kovrin::qt
