import TovraTest 1.0

// The files prepared for upload: the real model behind a recorder of the dialog's calls, with
// previews served as "filePrepareImgServer" (see support/FilePrepareRecorder.cpp).
FilePrepareRecorder {
}
