#ifndef SORBENTINE_JSONKEYS_H
#define SORBENTINE_JSONKEYS_H

#include <QByteArray>
#include <QString>

// Whether every object of a JSON text, at any depth, holds each of its keys once: keys are
// compared as the parser reads them, after their escapes ("a" and "\u0061" are one key). A text
// that holds a key twice in one object is ambiguous, and Qt's parser leaks when such a key's
// value is an array or an object, so the scan is made before Qt reads the text. False, with
// `key "NAME" given twice (line N)` in *error (the name with its control characters escaped, N
// the line of its second place), at the first key repeated. The scan follows only strings and
// the brackets, colons and commas between them: a text that is no JSON passes when it repeats no
// key, and the parser then says what is wrong with it.
bool jsonKeysUnique(const QByteArray &text, QString *error);

#endif
