// Lays the data tree of a program folder, unless it already has a Data folder.
#include "DataTree.h"
#include "EngineError.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: keskaro-data-tree <dossier du programme>\n";
        return 2;
    }
    try {
        if (engine::layDataTree(QString::fromLocal8Bit(argv[1])))
            out << "Données de départ créées dans " << argv[1] << "/Data\n";
        else
            out << "Dossier Data existant conservé tel quel : " << argv[1] << "/Data\n";
    } catch (const engine::EngineError& e) {
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}
