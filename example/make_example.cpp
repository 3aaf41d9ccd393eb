// Writes the worked example (the two stacks, the two references and example.bat) into the
// folder named on the command line, or into "example" beside the working directory.
#include "example/ExampleData.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString dir = args.size() > 1 ? args.at(1) : QStringLiteral("example");
    if (!Example::write(dir)) {
        QTextStream(stderr) << "sorbentine_example: cannot write the example into " << dir << '\n';
        return 1;
    }
    return 0;
}
