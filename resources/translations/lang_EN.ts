<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<!-- Every French text of the editor (its tr() texts and its forms' texts) once, in the one context
     "korvane" that EditorTranslator consults for any class or form. -->
<context>
    <name>korvane</name>
    <message><source> : NAXIS1 ne correspond pas aux données</source><translation>: NAXIS1 does not match the data</translation></message>
    <message><source> enregistré</source><translation> saved</translation></message>
    <message><source>&amp;Avancée</source><translation>&amp;Advanced</translation></message>
    <message><source>&amp;Interface</source><translation>&amp;Interface</translation></message>
    <message><source>&amp;Lancer</source><translation>&amp;Run</translation></message>
    <message><source>&amp;Quitter</source><translation>&amp;Exit</translation></message>
    <message><source>*** Modifier le nom du fichier calib_file</source><translation>*** Change the calib_file file name</translation></message>
    <message><source>-</source><translation>-</translation></message>
    <message><source>&lt;</source><translation>&lt;</translation></message>
    <message><source>&lt;&lt; Calibration HR</source><translation>&lt;&lt; HR calibration</translation></message>
    <message><source>&lt;&lt; Calibration LR</source><translation>&lt;&lt; LR calibration</translation></message>
    <message><source>&gt;</source><translation>&gt;</translation></message>
    <message><source>Afficher</source><translation>Display</translation></message>
    <message><source>Afficher ou cacher la légende</source><translation>Show or hide the legend</translation></message>
    <message><source>Afficher ou cacher le curseur</source><translation>Show or hide the cursor</translation></message>
    <message><source>Afficher zones</source><translation>Show zones</translation></message>
    <message><source>Aide</source><translation>Help</translation></message>
    <message><source>Ajout du mot clef en fin de fichier config : </source><translation>Keyword added at the end of the configuration file: </translation></message>
    <message><source>Ajouter</source><translation>Add</translation></message>
    <message><source>Ajouter ce spectre au graphe</source><translation>Add this spectrum to the plot</translation></message>
    <message><source>Ajuster la vue à tout le graphe</source><translation>Fit the view to the whole plot</translation></message>
    <message><source>Aller à la ligne</source><translation>Go to line</translation></message>
    <message><source>Altitude (m) :</source><translation>Altitude (m):</translation></message>
    <message><source>Annuler coupe</source><translation>Undo crop</translation></message>
    <message><source>Appliquer</source><translation>Apply</translation></message>
    <message><source>Aucun</source><translation>None</translation></message>
    <message><source>Aucun résultat trouvé</source><translation>No result found</translation></message>
    <message><source>Aucune image précédente trouvée.</source><translation>No previous image found.</translation></message>
    <message><source>Aucune image suivante trouvée.</source><translation>No next image found.</translation></message>
    <message><source>Auto</source><translation>Auto</translation></message>
    <message><source>Autoscale</source><translation>Autoscale</translation></message>
    <message><source>Binning</source><translation>Binning</translation></message>
    <message><source>Calibrations :</source><translation>Calibrations:</translation></message>
    <message><source>Check Balmer</source><translation>Balmer check</translation></message>
    <message><source>Check tellurique</source><translation>Telluric check</translation></message>
    <message><source>Chemin du spectre à afficher</source><translation>Path of the spectrum to show</translation></message>
    <message><source>Chercher</source><translation>Find</translation></message>
    <message><source>Choisir le répertoire</source><translation>Choose the directory</translation></message>
    <message><source>Choisir...</source><translation>Choose...</translation></message>
    <message><source>Coefficients loi de dispersion</source><translation>Dispersion law coefficients</translation></message>
    <message><source>Coefficients loi dispersion :</source><translation>Dispersion law coefficients:</translation></message>
    <message><source>Colorer la sélection</source><translation>Colour the selection</translation></message>
    <message><source>Compter</source><translation>Count</translation></message>
    <message><source>Configuration</source><translation>Configuration</translation></message>
    <message><source>Configurations</source><translation>Configurations</translation></message>
    <message><source>Console</source><translation>Console</translation></message>
    <message><source>Coupe (Å) :</source><translation>Crop (Å):</translation></message>
    <message><source>Couper</source><translation>Crop</translation></message>
    <message><source>Couper la courbe active à la région (Ctrl-glisser)</source><translation>Crop the active curve to the region (Ctrl-drag)</translation></message>
    <message><source>Création du fichier korvane_ini.yaml: </source><translation>Creating the file korvane_ini.yaml: </translation></message>
    <message><source>Créer une réponse instrumentale</source><translation>Make an instrumental response</translation></message>
    <message><source>Curseur</source><translation>Cursor</translation></message>
    <message><source>Dark :</source><translation>Dark:</translation></message>
    <message><source>Dernier fichier image</source><translation>Last image file</translation></message>
    <message><source>DOF</source><translation>DOF</translation></message>
    <message><source>Décalage (Å)</source><translation>Shift (Å)</translation></message>
    <message><source>Décalage en longueur d'onde, en angströms</source><translation>Wavelength shift, in angstroms</translation></message>
    <message><source>Décalage flat :</source><translation>Flat shift:</translation></message>
    <message><source>Décalage spectral (Å) :</source><translation>Spectral shift (Å):</translation></message>
    <message><source>Décaler le profil lu et refaire le check tellurique</source><translation>Shift the profile as read and redo the telluric check</translation></message>
    <message><source>Echec mode auto</source><translation>Auto mode failed</translation></message>
    <message><source>Ecriture impossible du fichier </source><translation>Cannot write the file </translation></message>
    <message><source>Effacer</source><translation>Clear</translation></message>
    <message><source>Effacer labels</source><translation>Clear labels</translation></message>
    <message><source>Effacer le graphe</source><translation>Clear the plot</translation></message>
    <message><source>Effacer les points, la région et les labels</source><translation>Clear the points, the region and the labels</translation></message>
    <message><source>Effacer points</source><translation>Clear points</translation></message>
    <message><source>Effacer zones</source><translation>Clear zones</translation></message>
    <message><source>Encodage illisible : </source><translation>Unreadable encoding: </translation></message>
    <message><source>Enregistrer</source><translation>Save</translation></message>
    <message><source>Erreur</source><translation>Error</translation></message>
    <message><source>Erreur YAML </source><translation>YAML error </translation></message>
    <message><source>Erreur de décodage du fichier observations</source><translation>Error decoding the observation file</translation></message>
    <message><source>Erreur de lecture du fichier d'observations : </source><translation>Error reading the observation file: </translation></message>
    <message><source>Erreur du traitement : </source><translation>Processing error: </translation></message>
    <message><source>Erreur en sauvant le fichier : </source><translation>Error while saving the file: </translation></message>
    <message><source>Erreur lecture fichier Configuration : </source><translation>Error reading configuration file: </translation></message>
    <message><source>Erreur nombre d'élements dans la liste décalage des flat</source><translation>Error: number of elements in the flat shift list</translation></message>
    <message><source>Erreur nombre d'élements dans la liste fichier trans atm</source><translation>Error: number of elements in the atm. transmission file list</translation></message>
    <message><source>Erreur nombre d'élements dans la liste image</source><translation>Error: number of elements in the image list</translation></message>
    <message><source>Erreur nombre d'élements dans la liste image de calibration</source><translation>Error: number of elements in the calibration image list</translation></message>
    <message><source>Erreur nombre d'élements dans la liste nombre image</source><translation>Error: number of elements in the image count list</translation></message>
    <message><source>Erreur nombre d'élements dans la liste nombre image de calibration</source><translation>Error: number of elements in the calibration image count list</translation></message>
    <message><source>Erreur serveur :</source><translation>Server error:</translation></message>
    <message><source>Erreur valeur bin size à zéro</source><translation>Error: bin size value is zero</translation></message>
    <message><source>Erreur valeur posy à zéro</source><translation>Error: posy value is zero</translation></message>
    <message><source>Erreur valeur sky non valide</source><translation>Error: sky value not valid</translation></message>
    <message><source>Erreur valeur slant non valide</source><translation>Error: slant value not valid</translation></message>
    <message><source>Erreur valeur smile radius non valide</source><translation>Error: smile radius value not valid</translation></message>
    <message><source>Erreur valeur tilt non valide</source><translation>Error: tilt value not valid</translation></message>
    <message><source>Erreur valeur xlimit non valide</source><translation>Error: xlimit value not valid</translation></message>
    <message><source>Erreur valeur ylimit non valide</source><translation>Error: ylimit value not valid</translation></message>
    <message><source>Erreur à la lecture du fichier observations </source><translation>Error reading the observation file </translation></message>
    <message><source>Erreur à la sauvegarde de korvane_ini.yaml : </source><translation>Error while saving korvane_ini.yaml: </translation></message>
    <message><source>Export PNG</source><translation>Export PNG</translation></message>
    <message><source>Exporter le graphe en PNG (clic droit : choix de la largeur)</source><translation>Export the plot as PNG (right click: choose the width)</translation></message>
    <message><source>Externe</source><translation>External</translation></message>
    <message><source>Fichier :</source><translation>File:</translation></message>
    <message><source>Fichier d'observations : </source><translation>Observation file: </translation></message>
    <message><source>Fichier fits 2D</source><translation>2D fits file</translation></message>
    <message><source>Fichier image : </source><translation>Image file: </translation></message>
    <message><source>Fichier observation enregistré : </source><translation>Observation file saved: </translation></message>
    <message><source>Fichier pickles le plus proche : P_</source><translation>Nearest Pickles file: P_</translation></message>
    <message><source>Fichiers FITS</source><translation>FITS files</translation></message>
    <message><source>Fichiers FITS 1D (*.fits *.fit);;Tous les fichiers (*)</source><translation>1D FITS files (*.fits *.fit);;All files (*)</translation></message>
    <message><source>Fichiers FITS 2D (*.fits *.fit)</source><translation>2D FITS files (*.fits *.fit)</translation></message>
    <message><source>Fichiers FITS 2D (*.fits *.fit);;Tous les fichiers (*)</source><translation>2D FITS files (*.fits *.fit);;All files (*)</translation></message>
    <message><source>Fichiers d'observations</source><translation>Observation files</translation></message>
    <message><source>Fichiers de configuration</source><translation>Configuration files</translation></message>
    <message><source>Fichiers de contrôle</source><translation>Check files</translation></message>
    <message><source>Fichiers maîtres</source><translation>Master files</translation></message>
    <message><source>Fichiers png (*.png);;Tous les fichiers (*)</source><translation>PNG files (*.png);;All files (*)</translation></message>
    <message><source>Flat :</source><translation>Flat:</translation></message>
    <message><source>Fonctions</source><translation>Functions</translation></message>
    <message><source>Fr</source><translation>Fr</translation></message>
    <message><source>Galerie</source><translation>Gallery</translation></message>
    <message><source>Gestion zones de binning</source><translation>Binning zones</translation></message>
    <message><source>Go</source><translation>Go</translation></message>
    <message><source>Géométrie</source><translation>Geometry</translation></message>
    <message><source>Géométrie du spectre</source><translation>Spectrum geometry</translation></message>
    <message><source>HR</source><translation>HR</translation></message>
    <message><source>Identification automatique des raies</source><translation>Automatic line identification</translation></message>
    <message><source>Identifiez au moins une raie spectrale pour recaler le polynome</source><translation>Identify at least one spectral line to recalibrate the polynomial</translation></message>
    <message><source>Image</source><translation>Image</translation></message>
    <message><source>Image précédente</source><translation>Previous image</translation></message>
    <message><source>Image précédente de la série</source><translation>Previous image of the series</translation></message>
    <message><source>Image suivante</source><translation>Next image</translation></message>
    <message><source>Image suivante de la série</source><translation>Next image of the series</translation></message>
    <message><source>Images</source><translation>Images</translation></message>
    <message><source>Images :</source><translation>Images:</translation></message>
    <message><source>Images calibration</source><translation>Calibration images</translation></message>
    <message><source>Impossible de démarrer serveur local</source><translation>Cannot start the local server</translation></message>
    <message><source>Indice non détecté</source><translation>Index not detected</translation></message>
    <message><source>Info</source><translation>Info</translation></message>
    <message><source>Informations Entête FITS</source><translation>FITS header information</translation></message>
    <message><source>Installer les configurations standard HR</source><translation>Install the standard HR configurations</translation></message>
    <message><source>Installer les configurations standard LR</source><translation>Install the standard LR configurations</translation></message>
    <message><source>Instrument :</source><translation>Instrument:</translation></message>
    <message><source>Interface</source><translation>Interface</translation></message>
    <message><source>Korvane</source><translation>Korvane</translation></message>
    <message><source>Largeur nettoyage raies lampe (Å) :</source><translation>Lamp line cleaning width (Å):</translation></message>
    <message><source>Latitude (°) :</source><translation>Latitude (°):</translation></message>
    <message><source>Lissage gaussien (sigma) :</source><translation>Gaussian smoothing (sigma):</translation></message>
    <message><source>Lissage réponse :</source><translation>Response smoothing:</translation></message>
    <message><source>Longitude (°) :</source><translation>Longitude (°):</translation></message>
    <message><source>LR</source><translation>LR</translation></message>
    <message><source>Lampe de calibration</source><translation>Calibration lamp</translation></message>
    <message><source>Lancer Parvex</source><translation>Start Parvex</translation></message>
    <message><source>Latérale</source><translation>Lateral</translation></message>
    <message><source>Le fichier %1 est trop grand pour la mémoire disponible.</source><translation>The file %1 is too large for the available memory.</translation></message>
    <message><source>Le fichier %1 n'a pas pu être écrit ; le profil reste affiché (détails dans la console).</source><translation>The file %1 could not be written; the profile stays shown (details in the console).</translation></message>
    <message><source>Le fichier %1 n'a pas pu être écrit.</source><translation>The file %1 could not be written.</translation></message>
    <message><source>Le fichier %1 ne peut pas être lu comme image FITS 2D (détail dans la console).</source><translation>The file %1 cannot be read as a 2D FITS image (details in the console).</translation></message>
    <message><source>Le fichier %1 ne peut pas être lu comme profil FITS (détails dans la console).</source><translation>The file %1 cannot be read as a FITS profile (details in the console).</translation></message>
    <message><source>Le nom de fichier ne correspond pas au format attendu.</source><translation>The file name does not have the expected form.</translation></message>
    <message><source>Ligne</source><translation>Line</translation></message>
    <message><source>Longueur d'onde</source><translation>Wavelength</translation></message>
    <message><source>Légende</source><translation>Legend</translation></message>
    <message><source>Mesure smile</source><translation>Measure smile</translation></message>
    <message><source>Mesurer les raies de Balmer</source><translation>Measure the Balmer lines</translation></message>
    <message><source>Mesurer les raies telluriques autour de H-alpha</source><translation>Measure the telluric lines around H-alpha</translation></message>
    <message><source>Mot clef</source><translation>Keyword</translation></message>
    <message><source>Mot-clé</source><translation>Keyword</translation></message>
    <message><source>Nom</source><translation>Name</translation></message>
    <message><source>Nom de fichier d'observations invalide : </source><translation>Invalid observation file name: </translation></message>
    <message><source>Nom de fichier de configuration invalide : </source><translation>Invalid configuration file name: </translation></message>
    <message><source>Nom objet</source><translation>Object name</translation></message>
    <message><source>Nombre</source><translation>Count</translation></message>
    <message><source>Nombre :</source><translation>Count:</translation></message>
    <message><source>Nombres :</source><translation>Counts:</translation></message>
    <message><source>Nommage auto</source><translation>Automatic naming</translation></message>
    <message><source>Normalisation (Å) :</source><translation>Normalisation (Å):</translation></message>
    <message><source>Normaliser</source><translation>Normalise</translation></message>
    <message><source>Normaliser toutes les courbes sur la région (Ctrl-glisser)</source><translation>Normalise every curve on the region (Ctrl-drag)</translation></message>
    <message><source>Objets :</source><translation>Objects:</translation></message>
    <message><source>Objets de la nuit</source><translation>Objects of the night</translation></message>
    <message><source>Observateur :</source><translation>Observer:</translation></message>
    <message><source>Observations</source><translation>Observations</translation></message>
    <message><source>Offset :</source><translation>Offset:</translation></message>
    <message><source>Offset, dark et flat</source><translation>Offset, dark and flat</translation></message>
    <message><source>Ouvrir</source><translation>Open</translation></message>
    <message><source>Ouvrir calibration...</source><translation>Open calibration...</translation></message>
    <message><source>Ouvrir images...</source><translation>Open images...</translation></message>
    <message><source>Ouvrir un fichier FITS 2D</source><translation>Open a 2D FITS file</translation></message>
    <message><source>Ouvrir un fichier FITS de spectre</source><translation>Open a FITS spectrum file</translation></message>
    <message><source>Ouvrir...</source><translation>Open...</translation></message>
    <message><source>Paramètres</source><translation>Parameters</translation></message>
    <message><source>Paramètres communs</source><translation>Common parameters</translation></message>
    <message><source>Paramètres de binning absents</source><translation>Binning parameters missing</translation></message>
    <message><source>Paramètres du spectre</source><translation>Spectrum parameters</translation></message>
    <message><source>Paramètres spectre</source><translation>Spectrum parameters</translation></message>
    <message><source>Parvex_dir: .. dans fichier korvane_ini.yaml non trouvé </source><translation>Parvex_dir: .. of the file korvane_ini.yaml not found </translation></message>
    <message><source>Pas de données à sauver...</source><translation>No data to save...</translation></message>
    <message><source>Pas de trace trouvée, échec mode auto</source><translation>No trace found, auto mode failed</translation></message>
    <message><source>Points (Maj-clic, Alt-clic)</source><translation>Points (Shift-click, Alt-click)</translation></message>
    <message><source>Points (x) :</source><translation>Points (x):</translation></message>
    <message><source>Points et lignes</source><translation>Points and lines</translation></message>
    <message><source>Points marqués sur la courbe</source><translation>Points marked on the curve</translation></message>
    <message><source>Ponctuelle (étoile)</source><translation>Point (star)</translation></message>
    <message><source>Position</source><translation>Position</translation></message>
    <message><source>Position (x)</source><translation>Position (x)</translation></message>
    <message><source>Postfixe calibration :</source><translation>Calibration postfix:</translation></message>
    <message><source>Postfixe images :</source><translation>Image postfix:</translation></message>
    <message><source>Profil de référence</source><translation>Reference profile</translation></message>
    <message><source>Préfixe calibration :</source><translation>Calibration prefix:</translation></message>
    <message><source>Rafraîchir la liste</source><translation>Refresh the list</translation></message>
    <message><source>Raie</source><translation>Line</translation></message>
    <message><source>Raies</source><translation>Lines</translation></message>
    <message><source>Raies de calibration</source><translation>Calibration lines</translation></message>
    <message><source>Raies de recalage</source><translation>Recalibration lines</translation></message>
    <message><source>Rappel ligne horizontale</source><translation>Recall horizontal line</translation></message>
    <message><source>Recalage du polynôme</source><translation>Polynomial recalibration</translation></message>
    <message><source>Remplir</source><translation>Fill</translation></message>
    <message><source>Repertoire d'observations : </source><translation>Observation directory: </translation></message>
    <message><source>Revenir avant la dernière coupe</source><translation>Go back before the last crop</translation></message>
    <message><source>Règles de nommage</source><translation>Naming rules</translation></message>
    <message><source>Règles nommage fichiers</source><translation>File naming rules</translation></message>
    <message><source>Répertoire :</source><translation>Directory:</translation></message>
    <message><source>Répertoire Parvex</source><translation>Parvex directory</translation></message>
    <message><source>Répertoire _configuration non trouvé</source><translation>_configuration directory not found</translation></message>
    <message><source>Répertoire d'observations non trouvé : </source><translation>Observation directory not found: </translation></message>
    <message><source>Répertoire de travail</source><translation>Working directory</translation></message>
    <message><source>Répertoire et images</source><translation>Directory and images</translation></message>
    <message><source>Réponse</source><translation>Response</translation></message>
    <message><source>Réponse instrumentale</source><translation>Instrumental response</translation></message>
    <message><source>Résolution</source><translation>Resolution</translation></message>
    <message><source>Résultat de calibration illisible : </source><translation>Unreadable calibration result: </translation></message>
    <message><source>Résultats</source><translation>Results</translation></message>
    <message><source>Sauver</source><translation>Save</translation></message>
    <message><source>Sauver FITS</source><translation>Save FITS</translation></message>
    <message><source>Sauver fichier FITS image</source><translation>Save FITS image file</translation></message>
    <message><source>Sauver fichier png</source><translation>Save PNG file</translation></message>
    <message><source>Sauver la courbe active en FITS</source><translation>Save the active curve as FITS</translation></message>
    <message><source>Sauver un fichier FITS de spectre</source><translation>Save a FITS spectrum file</translation></message>
    <message><source>Serveur local actif</source><translation>Local server active</translation></message>
    <message><source>Seuils auto</source><translation>Auto levels</translation></message>
    <message><source>Site :</source><translation>Site:</translation></message>
    <message><source>Smile</source><translation>Smile</translation></message>
    <message><source>Source</source><translation>Source</translation></message>
    <message><source>Sous-titre</source><translation>Subtitle</translation></message>
    <message><source>Sous-titre du graphe (Entrée pour l'appliquer)</source><translation>Plot subtitle (Enter to apply it)</translation></message>
    <message><source>Spectre</source><translation>Spectrum</translation></message>
    <message><source>Spéciaux</source><translation>Special</translation></message>
    <message><source>Standard</source><translation>Standard</translation></message>
    <message><source>Std Erreur</source><translation>Std Error</translation></message>
    <message><source>Suffixe calibration :</source><translation>Calibration suffix:</translation></message>
    <message><source>Suffixe image :</source><translation>Image suffix:</translation></message>
    <message><source>Supprimer</source><translation>Remove</translation></message>
    <message><source>Sélection répertoire</source><translation>Choose directory</translation></message>
    <message><source>Séparateur :</source><translation>Separator:</translation></message>
    <message><source>Taille affichée</source><translation>Displayed size</translation></message>
    <message><source>Taille du filtre médian :</source><translation>Median filter size:</translation></message>
    <message><source>Texte à chercher</source><translation>Text to find</translation></message>
    <message><source>Titre</source><translation>Title</translation></message>
    <message><source>Titre du graphe (Entrée pour l'appliquer)</source><translation>Plot title (Enter to apply it)</translation></message>
    <message><source>Tous</source><translation>All</translation></message>
    <message><source>Traitement</source><translation>Processing</translation></message>
    <message><source>Traitement HR &gt;&gt;</source><translation>HR processing &gt;&gt;</translation></message>
    <message><source>Traitement LR &gt;&gt;</source><translation>LR processing &gt;&gt;</translation></message>
    <message><source>Traitement en cours : demande refusée</source><translation>Processing in progress: request refused</translation></message>
    <message><source>Transmission atm. :</source><translation>Atm. transmission:</translation></message>
    <message><source>Type spectral (SIMBAD)</source><translation>Spectral type (SIMBAD)</translation></message>
    <message><source>Type spectral calib : </source><translation>Calibration spectral type: </translation></message>
    <message><source>Valeur</source><translation>Value</translation></message>
    <message><source>Vers configuration</source><translation>To configuration</translation></message>
    <message><source>Version : </source><translation>Version: </translation></message>
    <message><source>Voir </source><translation>View </translation></message>
    <message><source>Voir les limites</source><translation>Show the limits</translation></message>
    <message><source>Wavelength</source><translation>Wavelength</translation></message>
    <message><source>Zone smile</source><translation>Smile zone</translation></message>
    <message><source>Zones de binning</source><translation>Binning zones</translation></message>
    <message><source>Zones de binning et de fond de ciel</source><translation>Binning and sky background zones</translation></message>
    <message><source>Zones de binning non valides : </source><translation>Binning zones not valid: </translation></message>
    <message><source>Zoom 1:1</source><translation>Zoom 1:1</translation></message>
    <message><source>_</source><translation>_</translation></message>
    <message><source>_neon-</source><translation>_neon-</translation></message>
    <message><source>absorption</source><translation>absorption</translation></message>
    <message><source>bin_size</source><translation>bin_size</translation></message>
    <message><source>bin_size :</source><translation>bin_size:</translation></message>
    <message><source>clé &quot;cmd&quot; absente</source><translation>key &quot;cmd&quot; missing</translation></message>
    <message><source>clé &quot;conf_file&quot; absente ou non texte</source><translation>key &quot;conf_file&quot; missing or not a text</translation></message>
    <message><source>configuration inexistante : </source><translation>no such configuration: </translation></message>
    <message><source>emission</source><translation>emission</translation></message>
    <message><source>erreur inconnue</source><translation>unknown error</translation></message>
    <message><source>fichier </source><translation>file </translation></message>
    <message><source>fichier config : </source><translation>configuration file: </translation></message>
    <message><source>fichier console.txt enregistré dans le repertoire de korvane</source><translation>file console.txt saved in the korvane directory</translation></message>
    <message><source>fichier de référence vide</source><translation>empty reference file</translation></message>
    <message><source>lateral</source><translation>lateral</translation></message>
    <message><source>le message n'est pas un objet JSON</source><translation>the message is not a JSON object</translation></message>
    <message><source>ligne vide</source><translation>empty line</translation></message>
    <message><source>message de plus de %1 octets</source><translation>message of more than %1 bytes</translation></message>
    <message><source>nom de configuration refusé : </source><translation>configuration name refused: </translation></message>
    <message><source>none</source><translation>none</translation></message>
    <message><source>obs file not saved</source><translation>obs file not saved</translation></message>
    <message><source>pas de fichier de config</source><translation>no configuration file</translation></message>
    <message><source>posy</source><translation>posy</translation></message>
    <message><source>posy :</source><translation>posy:</translation></message>
    <message><source>posy_exclude</source><translation>posy_exclude</translation></message>
    <message><source>run serveur : </source><translation>server run: </translation></message>
    <message><source>répertoire impossible à créer</source><translation>the directory cannot be created</translation></message>
    <message><source>sky</source><translation>sky</translation></message>
    <message><source>sky :</source><translation>sky:</translation></message>
    <message><source>slant</source><translation>slant</translation></message>
    <message><source>smile_radius</source><translation>smile_radius</translation></message>
    <message><source>tilt</source><translation>tilt</translation></message>
    <message><source>trace non trouvée, valeur par défaut posY milieur image</source><translation>trace not found, default posY at the middle of the image</translation></message>
    <message><source>valeurs de binning non correctes</source><translation>binning values not correct</translation></message>
    <message><source>xlimit</source><translation>xlimit</translation></message>
    <message><source>Étendue</source><translation>Extended</translation></message>
    <message><source>Annuler</source><translation>Cancel</translation></message>
    <message><source>Annuler le nettoyage</source><translation>Cancel the cleaning</translation></message>
    <message><source>Annuler les points</source><translation>Cancel the points</translation></message>
    <message><source>Basse résolution</source><translation>Low resolution</translation></message>
    <message><source>Erreur Simbad :</source><translation>Simbad error:</translation></message>
    <message><source>Erreur mise à jour fichier observations</source><translation>Error updating the observation file</translation></message>
    <message><source>Fichier réponse : </source><translation>Response file: </translation></message>
    <message><source>Fichiers FITS 2D ref</source><translation>Reference 2D FITS files</translation></message>
    <message><source>Fichiers dat (*.dat);;Fichiers FITS 1D (*.fits *.fit);;Tous les fichiers (*)</source><translation>dat files (*.dat);;1D FITS files (*.fits *.fit);;All files (*)</translation></message>
    <message><source>Haute résolution</source><translation>High resolution</translation></message>
    <message><source>La division de %1 par %2 est vide : pas de longueurs d'onde communes.</source><translation>The division of %1 by %2 is empty: no common wavelengths.</translation></message>
    <message><source>Le fichier %1 n'est ni un fichier .dat ni un profil FITS (.fit, .fits).</source><translation>The file %1 is neither a .dat file nor a FITS profile (.fit, .fits).</translation></message>
    <message><source>Le fichier réponse %1 ne peut pas être écrit (détails dans la console).</source><translation>The response file %1 cannot be written (details in the console).</translation></message>
    <message><source>Le profil %1 contient des valeurs non définies : il ne peut pas servir d'objet.</source><translation>The profile %1 holds undefined values: it cannot be used as the object.</translation></message>
    <message><source>Le spectre de référence %1 (%2 - %3 Å) ne recouvre pas l'objet (%4 - %5 Å).</source><translation>The reference spectrum %1 (%2 - %3 Å) does not overlap the object (%4 - %5 Å).</translation></message>
    <message><source>Le spectre de référence %1 ne peut pas être coupé au domaine de l'objet.</source><translation>The reference spectrum %1 cannot be cut to the object's range.</translation></message>
    <message><source>Les fichiers de calibration doivent être dans le même répertoire que les fichiers images</source><translation>The calibration files must be in the same directory as the image files</translation></message>
    <message><source>Lissage</source><translation>Smoothing</translation></message>
    <message><source>Longueur d'onde illisible dans la liste des points : "%1".</source><translation>Unreadable wavelength in the point list: "%1".</translation></message>
    <message><source>Longueurs d'onde du continuum</source><translation>Continuum wavelengths</translation></message>
    <message><source>Mode nettoyage</source><translation>Cleaning mode</translation></message>
    <message><source>Nettoyer</source><translation>Clean</translation></message>
    <message><source>Nom de fichier réponse invalide : "%1".</source><translation>Invalid response file name: "%1".</translation></message>
    <message><source>Objet</source><translation>Object</translation></message>
    <message><source>Objet non trouvé</source><translation>Object not found</translation></message>
    <message><source>Ouvrir fichier FITS 2D</source><translation>Open 2D FITS file</translation></message>
    <message><source>Pas de répertoire sélectionné</source><translation>No directory selected</translation></message>
    <message><source>Recherche en ligne</source><translation>Online search</translation></message>
    <message><source>Référence</source><translation>Reference</translation></message>
    <message><source>Référence locale</source><translation>Local reference</translation></message>
    <message><source>Répertoire local de spectres de référence' : </source><translation>Local directory of reference spectra: </translation></message>
    <message><source>Réponse lissée</source><translation>Smoothed response</translation></message>
    <message><source>Réponse polynomiale</source><translation>Polynomial response</translation></message>
    <message><source>Spectre de référence</source><translation>Reference spectrum</translation></message>
    <message><source>Tous les fichiers (*)</source><translation>All files (*)</translation></message>
    <message><source>Trouver répertoire local de spectres de références</source><translation>Find the local directory of reference spectra</translation></message>
    <message><source>Type spectral : </source><translation>Spectral type: </translation></message>
    <message><source>Type spectral de l'etoile doit etre de type A</source><translation>The star's spectral type must be of type A</translation></message>
    <message><source>Type spectral simplifié : </source><translation>Simplified spectral type: </translation></message>
    <message><source>Valider</source><translation>Validate</translation></message>
    <message><source>nom de la réponse</source><translation>response name</translation></message>
    <message><source>pb profil</source><translation>profile problem</translation></message>
    <message><source>pb reponse</source><translation>response problem</translation></message>
    <message><source>profil de l'étoile</source><translation>star's profile</translation></message>
    <message><source>spectre de référence</source><translation>reference spectrum</translation></message>
</context>
</TS>
