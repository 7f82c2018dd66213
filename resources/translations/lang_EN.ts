<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>MainWindow</name>
    <message><source>Interface</source><translation>Interface</translation></message>
    <message><source>Configuration</source><translation>Configuration</translation></message>
    <message><source>Spectre</source><translation>Spectrum</translation></message>
    <message><source>Image</source><translation>Image</translation></message>
    <message><source>Observations</source><translation>Observations</translation></message>
    <message><source>Galerie</source><translation>Gallery</translation></message>
    <message><source>Réponse</source><translation>Response</translation></message>
    <message><source>Aide</source><translation>Help</translation></message>
    <message><source>Résolution</source><translation>Resolution</translation></message>
    <message><source>Lancer</source><translation>Run</translation></message>
    <message><source>Quitter</source><translation>Exit</translation></message>
    <message><source>Effacer</source><translation>Clear</translation></message>
    <message><source>Enregistrer</source><translation>Save</translation></message>
    <message><source>Avancée</source><translation>Advanced</translation></message>
    <message><source>Configurations</source><translation>Configurations</translation></message>
    <message><source>Installer les configurations standard LR</source><translation>Install the standard LR configurations</translation></message>
    <message><source>Installer les configurations standard HR</source><translation>Install the standard HR configurations</translation></message>
</context>
<context>
    <name>main_wnd_UI</name>
    <message><source>fichier </source><translation>file </translation></message>
    <message><source> enregistré</source><translation> saved</translation></message>
    <message><source>fichier console.txt enregistré dans le repertoire de korvane</source><translation>file console.txt saved in the korvane directory</translation></message>
</context>
</TS>
