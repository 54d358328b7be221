import com.tovra.testing 1.0

// The program's own link, number and mention finder for the message bubbles.
MessageFormatHelper {
}
