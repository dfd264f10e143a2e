<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
    <context>
        <name>CAboutDlg</name>
        <message>
            <source>Version:</source>
            <translation>Version :</translation>
        </message>
        <message>
            <source>Support: </source>
            <translation>Assistance : </translation>
        </message>
        <message>
            <source>Home page: </source>
            <translation>Page d'accueil : </translation>
        </message>
        <message>
            <source>Tovaro is free software for saving videos.</source>
            <translation>Tovaro est un logiciel libre pour enregistrer des vidéos.</translation>
        </message>
    </context>
    <context>
        <name>CAddUrlUi</name>
        <message>
            <source>Video URL:</source>
            <translation>URL de la vidéo :</translation>
        </message>
        <message>
            <source>Use one URL per line please!</source>
            <translation>Une URL par ligne, s’il vous plaît !</translation>
        </message>
        <message>
            <source>Only one</source>
            <translation>Une seule</translation>
        </message>
        <message>
            <source>Add more</source>
            <translation>Plusieurs</translation>
        </message>
        <message>
            <source>Original format</source>
            <translation>Format d’origine</translation>
        </message>
        <message>
            <source>Save as:</source>
            <translation>Enregistrer en :</translation>
        </message>
        <message>
            <source>Save to:</source>
            <translation>Enregistrer dans :</translation>
        </message>
        <message>
            <source>Setting</source>
            <translation>Réglages</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>Ouvrir</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Annuler</translation>
        </message>
        <message>
            <source>Download now</source>
            <translation>Télécharger</translation>
        </message>
        <message>
            <source>Download later</source>
            <translation>Télécharger plus tard</translation>
        </message>
        <message>
            <source>Add URL</source>
            <translation>Ajouter une URL</translation>
        </message>
        <message>
            <source>Please choose a folder to save the videos to.</source>
            <translation>Veuillez choisir un dossier où enregistrer les vidéos.</translation>
        </message>
        <message>
            <source>The folder "%1" cannot be created.</source>
            <translation>Le dossier « %1 » ne peut pas être créé.</translation>
        </message>
        <message>
            <source>The folder "%1" cannot be written to.</source>
            <translation>Le dossier « %1 » n’est pas accessible en écriture.</translation>
        </message>
    </context>
    <context>
        <name>CDesktopNotifier</name>
        <message>
            <source>Show in folder</source>
            <translation>Afficher dans le dossier</translation>
        </message>
    </context>
    <context>
        <name>CDownWidget</name>
        <message>
            <source>Downloading</source>
            <translation>Téléchargement</translation>
        </message>
        <message>
            <source>Please wait to get video information...</source>
            <translation>Récupération des informations de la vidéo…</translation>
        </message>
        <message>
            <source>Speed</source>
            <translation>Débit</translation>
        </message>
        <message>
            <source>site table</source>
            <translation>table des sites</translation>
        </message>
        <message>
            <source>yt-dlp</source>
            <translation>yt-dlp</translation>
        </message>
        <message>
            <source>page</source>
            <translation>page</translation>
        </message>
        <message>
            <source>Found by: %1</source>
            <translation>Trouvé par : %1</translation>
        </message>
    </context>
    <context>
        <name>CEditSearch</name>
        <message>
            <source>Clear</source>
            <translation>Effacer</translation>
        </message>
    </context>
    <context>
        <name>CLibraryWidget</name>
        <message>
            <source>Title</source>
            <translation>Titre</translation>
        </message>
        <message>
            <source>Format</source>
            <translation>Format</translation>
        </message>
        <message>
            <source>Added Time</source>
            <translation>Ajouté le</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Taille</translation>
        </message>
        <message>
            <source>Duration</source>
            <translation>Durée</translation>
        </message>
        <message>
            <source>Filter</source>
            <translation>Filtrer</translation>
        </message>
    </context>
    <context>
        <name>CMessageBox</name>
        <message>
            <source>Don’t show this message next time.</source>
            <translation>Ne plus afficher ce message.</translation>
        </message>
        <message>
            <source>Apply to all</source>
            <translation>Appliquer à tous</translation>
        </message>
        <message>
            <source>Remove the file from disk.</source>
            <translation>Supprimer aussi le fichier du disque.</translation>
        </message>
        <message>
            <source>Ok</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>No</source>
            <translation>Non</translation>
        </message>
        <message>
            <source>Yes</source>
            <translation>Oui</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Annuler</translation>
        </message>
        <message>
            <source>Quit</source>
            <translation>Quitter</translation>
        </message>
    </context>
    <context>
        <name>COlvexYoutubeConverter</name>
        <message>
            <source>The conversion could not start: %1 (error %2).</source>
            <translation>La conversion n’a pas pu démarrer : %1 (erreur %2).</translation>
        </message>
        <message>
            <source>Show</source>
            <translation>Afficher</translation>
        </message>
        <message>
            <source>Hide</source>
            <translation>Masquer</translation>
        </message>
        <message>
            <source>Tovaro: no task running</source>
            <translation>Tovaro : aucune tâche en cours</translation>
        </message>
        <message numerus="yes">
            <source>Tovaro: %n task(s) running, %1% done</source>
            <translation>
                <numerusform>Tovaro : %n tâche en cours, %1 % fait</numerusform>
                <numerusform>Tovaro : %n tâches en cours, %1 % fait</numerusform>
            </translation>
        </message>
        <message>
            <source>Download finished</source>
            <translation>Téléchargement terminé</translation>
        </message>
        <message>
            <source>Download failed</source>
            <translation>Échec du téléchargement</translation>
        </message>
        <message>
            <source>Conversion failed</source>
            <translation>Échec de la conversion</translation>
        </message>
        <message>
            <source>Download %1?</source>
            <translation>Télécharger %1 ?</translation>
        </message>
        <message>
            <source>NONE</source>
            <translation>AUCUN</translation>
        </message>
        <message>
            <source>Failed</source>
            <translation>Échec</translation>
        </message>
        <message>
            <source>Please choose a folder to save the videos in.</source>
            <translation>Veuillez choisir un dossier où enregistrer les vidéos.</translation>
        </message>
        <message>
            <source>Duplicated task detected</source>
            <translation>Tâche en double</translation>
        </message>
        <message>
            <source> is already in the list,do you want to redownload?</source>
            <translation> est déjà dans la liste. Le télécharger à nouveau ?</translation>
        </message>
        <message>
            <source>The task could not be created.</source>
            <translation>La tâche n’a pas pu être créée.</translation>
        </message>
        <message>
            <source>The copy in the output folder could not be made.</source>
            <translation>La copie dans le dossier de destination n’a pas pu être faite.</translation>
        </message>
        <message>
            <source>Are you sure you want to remove the selected task from the list?</source>
            <translation>Retirer vraiment la tâche choisie de la liste ?</translation>
        </message>
        <message>
            <source>Do you want to delete the selected item(s)?</source>
            <translation>Supprimer les éléments choisis ?</translation>
        </message>
        <message>
            <source> you sure you want to empty the task list ?</source>
            <translation> Vider vraiment la liste des tâches ?</translation>
        </message>
        <message>
            <source>' file not founded!</source>
            <translation> » introuvable !</translation>
        </message>
        <message>
            <source>Are  you sure you want to remove the selected file from the library?</source>
            <translation>Retirer vraiment le fichier choisi de la bibliothèque ?</translation>
        </message>
        <message>
            <source> Do you want to delete the selected item(s)?</source>
            <translation> Supprimer les éléments choisis ?</translation>
        </message>
        <message>
            <source>Are you sure you want to empty the library ?</source>
            <translation>Vider vraiment la bibliothèque ?</translation>
        </message>
        <message>
            <source>Task list</source>
            <translation>Tâches</translation>
        </message>
        <message>
            <source>Library</source>
            <translation>Bibliothèque</translation>
        </message>
        <message>
            <source>Show as list</source>
            <translation>En liste</translation>
        </message>
        <message>
            <source>Cover flow</source>
            <translation>Défilement des vignettes</translation>
        </message>
        <message>
            <source>Add a URL</source>
            <translation>Ajouter une URL</translation>
        </message>
        <message>
            <source>Play</source>
            <translation>Lire</translation>
        </message>
        <message>
            <source>Show in folder</source>
            <translation>Afficher dans le dossier</translation>
        </message>
        <message>
            <source>Start task</source>
            <translation>Démarrer la tâche</translation>
        </message>
        <message>
            <source>Pause task</source>
            <translation>Suspendre la tâche</translation>
        </message>
        <message>
            <source>Delete task</source>
            <translation>Supprimer la tâche</translation>
        </message>
        <message>
            <source>Delete item</source>
            <translation>Supprimer l’élément</translation>
        </message>
        <message>
            <source>Check source page</source>
            <translation>Ouvrir la page source</translation>
        </message>
        <message>
            <source>Queue</source>
            <translation>Mettre en file</translation>
        </message>
        <message>
            <source>Move up</source>
            <translation>Monter</translation>
        </message>
        <message>
            <source>Move down</source>
            <translation>Descendre</translation>
        </message>
        <message>
            <source>Pause</source>
            <translation>Suspendre</translation>
        </message>
        <message>
            <source>Start</source>
            <translation>Démarrer</translation>
        </message>
        <message>
            <source>Retry</source>
            <translation>Réessayer</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>Supprimer</translation>
        </message>
        <message>
            <source>Pause all</source>
            <translation>Tout suspendre</translation>
        </message>
        <message>
            <source>Start all</source>
            <translation>Tout démarrer</translation>
        </message>
        <message>
            <source>Retry all</source>
            <translation>Tout réessayer</translation>
        </message>
        <message>
            <source>Delete all</source>
            <translation>Tout supprimer</translation>
        </message>
        <message>
            <source>Quit</source>
            <translation>Quitter</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>Renommer</translation>
        </message>
        <message>
            <source>Convert</source>
            <translation>Convertir</translation>
        </message>
        <message>
            <source>Empty all</source>
            <translation>Tout vider</translation>
        </message>
        <message>
            <source>About</source>
            <translation>À propos</translation>
        </message>
        <message>
            <source>Check for updates</source>
            <translation>Rechercher des mises à jour</translation>
        </message>
        <message>
            <source>Support</source>
            <translation>Assistance</translation>
        </message>
        <message>
            <source>Online guide</source>
            <translation>Guide en ligne</translation>
        </message>
        <message>
            <source>Option</source>
            <translation>Options</translation>
        </message>
        <message>
            <source>Find us on Facebook</source>
            <translation>Tovaro sur Facebook</translation>
        </message>
        <message>
            <source>Find us on Twitter</source>
            <translation>Tovaro sur Twitter</translation>
        </message>
        <message>
            <source>Task</source>
            <translation>Tâche</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Aide</translation>
        </message>
        <message>
            <source>Some tasks unfinished. Would you like to quit at once?</source>
            <translation>Des tâches ne sont pas terminées. Quitter tout de suite ?</translation>
        </message>
        <message>
            <source>Does not support the resumable transmission(downloading)</source>
            <translation>Le serveur ne permet pas de reprendre le téléchargement</translation>
        </message>
        <message>
            <source>Not enough disk space</source>
            <translation>Espace disque insuffisant</translation>
        </message>
        <message>
            <source>Do not use</source>
            <translation>Ne pas utiliser</translation>
        </message>
    </context>
    <context>
        <name>COptionSetting</name>
        <message>
            <source>Ok</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Ctrl+O</source>
            <translation>Ctrl+O</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Annuler</translation>
        </message>
        <message>
            <source>Ctrl+W</source>
            <translation>Ctrl+W</translation>
        </message>
        <message>
            <source>General</source>
            <translation>Général</translation>
        </message>
        <message>
            <source>Update settings</source>
            <translation>Mises à jour</translation>
        </message>
        <message>
            <source>Downloads</source>
            <translation>Téléchargements</translation>
        </message>
        <message>
            <source>Option</source>
            <translation>Options</translation>
        </message>
    </context>
    <context>
        <name>COtherWidget</name>
        <message>
            <source>Show notice when program closed with task unfinished.</source>
            <translation>Prévenir à la fermeture si des tâches ne sont pas terminées.</translation>
        </message>
        <message>
            <source>Max Run(1-5):</source>
            <translation>Simultanés (1-5) :</translation>
        </message>
        <message>
            <source>Segments at once:</source>
            <translation>Segments simultanés :</translation>
        </message>
        <message>
            <source>Pieces of a streamed video (HLS or DASH) one download fetches at the same time</source>
            <translation>Morceaux d’une vidéo diffusée (HLS ou DASH) qu’un téléchargement récupère en même temps</translation>
        </message>
        <message>
            <source>Keep running in the tray when the window is closed</source>
            <translation>Continuer dans la zone de notification à la fermeture de la fenêtre</translation>
        </message>
        <message>
            <source>Show a desktop notification when a task ends</source>
            <translation>Afficher une notification à la fin d’une tâche</translation>
        </message>
        <message>
            <source>Offer a copied address when the window gains focus</source>
            <translation>Proposer une adresse copiée quand la fenêtre devient active</translation>
        </message>
        <message>
            <source>(New setting will be active until the program restarted.)</source>
            <translation>(Pris en compte au prochain démarrage.)</translation>
        </message>
        <message>
            <source>yt-dlp program:</source>
            <translation>Programme yt-dlp :</translation>
        </message>
        <message>
            <source>looked for on PATH</source>
            <translation>cherché dans le PATH</translation>
        </message>
        <message>
            <source>Resolves pages outside the site table. Leave empty to use yt-dlp from PATH.</source>
            <translation>Résout les pages hors de la table des sites. Laisser vide pour utiliser yt-dlp du PATH.</translation>
        </message>
        <message>
            <source>not found</source>
            <translation>introuvable</translation>
        </message>
        <message>
            <source>checking...</source>
            <translation>vérification…</translation>
        </message>
        <message>
            <source>found: %1</source>
            <translation>trouvé : %1</translation>
        </message>
    </context>
    <context>
        <name>CSingleInstance</name>
        <message>
            <source>There is no private runtime folder for this user.</source>
            <translation>Il n’y a pas de dossier d’exécution privé pour cet utilisateur.</translation>
        </message>
        <message>
            <source>The folder "%1" cannot be created: %2.</source>
            <translation>Le dossier « %1 » ne peut pas être créé : %2.</translation>
        </message>
        <message>
            <source>The folder "%1" is not a folder of this user closed to others.</source>
            <translation>Le dossier « %1 » n’est pas un dossier de cet utilisateur fermé aux autres.</translation>
        </message>
        <message>
            <source>"%1" is not a socket.</source>
            <translation>« %1 » n’est pas une socket.</translation>
        </message>
        <message>
            <source>The socket "%1" is not this user's own.</source>
            <translation>La socket « %1 » n’appartient pas à cet utilisateur.</translation>
        </message>
        <message>
            <source>The lock "%1" cannot be taken.</source>
            <translation>Le verrou « %1 » ne peut pas être pris.</translation>
        </message>
        <message>
            <source>The running Tovaro does not answer.</source>
            <translation>Le Tovaro en cours ne répond pas.</translation>
        </message>
        <message>
            <source>Too many addresses to hand over.</source>
            <translation>Trop d’adresses à transmettre.</translation>
        </message>
        <message>
            <source>The running Tovaro did not take the addresses.</source>
            <translation>Le Tovaro en cours n’a pas pris les adresses.</translation>
        </message>
        <message>
            <source>This process is not the running Tovaro.</source>
            <translation>Ce processus n’est pas le Tovaro en cours.</translation>
        </message>
    </context>
    <context>
        <name>CUpdateWidget</name>
        <message>
            <source>Enable automatic update check</source>
            <translation>Rechercher automatiquement les mises à jour</translation>
        </message>
        <message>
            <source>Number of days between update checks</source>
            <translation>Nombre de jours entre deux recherches</translation>
        </message>
        <message>
            <source>Update every day</source>
            <translation>Chaque jour</translation>
        </message>
        <message>
            <source>Update every week</source>
            <translation>Chaque semaine</translation>
        </message>
        <message>
            <source>Update every month</source>
            <translation>Chaque mois</translation>
        </message>
    </context>
    <context>
        <name>CWelcomeWidget</name>
        <message>
            <source>Please click  ''</source>
            <translation>Cliquez sur  «</translation>
        </message>
        <message>
            <source>''  to start your YouTube downloading journey!</source>
            <translation>»  pour télécharger votre première vidéo !</translation>
        </message>
        <message>
            <source>Follow us on:</source>
            <translation>Suivez-nous :</translation>
        </message>
    </context>
    <context>
        <name>Profile</name>
        <message>
            <source>Format settings</source>
            <translation>Réglages du format</translation>
        </message>
        <message>
            <source>Container:</source>
            <translation>Conteneur :</translation>
        </message>
        <message>
            <source> px</source>
            <translation> px</translation>
        </message>
        <message>
            <source> kbit/s</source>
            <translation> kbit/s</translation>
        </message>
        <message>
            <source>As the source</source>
            <translation>Comme la source</translation>
        </message>
        <message>
            <source>Mono</source>
            <translation>Mono</translation>
        </message>
        <message>
            <source>Stereo</source>
            <translation>Stéréo</translation>
        </message>
        <message>
            <source>Width:</source>
            <translation>Largeur :</translation>
        </message>
        <message>
            <source>Height:</source>
            <translation>Hauteur :</translation>
        </message>
        <message>
            <source>Video bit rate:</source>
            <translation>Débit vidéo :</translation>
        </message>
        <message>
            <source>Frame rate:</source>
            <translation>Images/s :</translation>
        </message>
        <message>
            <source>Audio bit rate:</source>
            <translation>Débit audio :</translation>
        </message>
        <message>
            <source>Sample rate:</source>
            <translation>Échantillonnage :</translation>
        </message>
        <message>
            <source>Channels:</source>
            <translation>Canaux :</translation>
        </message>
        <message>
            <source>The settings apply until the program ends, but could not be kept:
%1</source>
            <translation>Les réglages valent jusqu’à la fin du programme, mais n’ont pas pu être enregistrés :
%1</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>The proxy host "%1" is not a valid host name.</source>
            <translation>L’hôte proxy « %1 » n’est pas un nom d’hôte valide.</translation>
        </message>
        <message>
            <source>The proxy host is longer than %1 characters.</source>
            <translation>L’hôte proxy dépasse %1 caractères.</translation>
        </message>
        <message>
            <source>The proxy user name has characters outside Latin-1.</source>
            <translation>Le nom d’utilisateur du proxy contient des caractères hors Latin-1.</translation>
        </message>
        <message>
            <source>The proxy user name is longer than %1 characters.</source>
            <translation>Le nom d’utilisateur du proxy dépasse %1 caractères.</translation>
        </message>
        <message>
            <source>The proxy password has characters outside Latin-1.</source>
            <translation>Le mot de passe du proxy contient des caractères hors Latin-1.</translation>
        </message>
        <message>
            <source>The proxy password is longer than %1 characters.</source>
            <translation>Le mot de passe du proxy dépasse %1 caractères.</translation>
        </message>
        <message>
            <source>Proxy</source>
            <translation>Proxy</translation>
        </message>
        <message>
            <source>Downloads go without a proxy.</source>
            <translation>Les téléchargements se font sans proxy.</translation>
        </message>
    </context>
    <context>
        <name>QSplashDlg</name>
        <message>
            <source>Version:</source>
            <translation>Version :</translation>
        </message>
        <message>
            <source>Paste a page address, get the video.</source>
            <translation>Collez l’adresse d’une page, obtenez la vidéo.</translation>
        </message>
    </context>
    <context>
        <name>TStateInfo</name>
        <message>
            <source>Paused</source>
            <translation>Suspendu</translation>
        </message>
        <message>
            <source>Downloading</source>
            <translation>Téléchargement</translation>
        </message>
        <message>
            <source>Queued</source>
            <translation>En attente</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Arrêté</translation>
        </message>
        <message>
            <source>Failed</source>
            <translation>Échec</translation>
        </message>
        <message>
            <source>Converting</source>
            <translation>Conversion</translation>
        </message>
        <message>
            <source>Convert file error</source>
            <translation>Erreur de conversion</translation>
        </message>
        <message>
            <source>Sucessful</source>
            <translation>Terminé</translation>
        </message>
    </context>
</TS>
