# A section whose end opens the diary, a choice with replies, a branch point
# into a branch of two chapters with a choice of its own, and the way back
# into the main chapter: every kind of step the diary's log is rebuilt from.
@novel 3782 title=日记之书 lead=1
@role 1 林默 lead
@role 2 沈青禾
@line 0 start=c1

=== r1 第一卷 雾
== c1 来客 session diary="沈青禾冒雨来到侦探社，说她的父亲死在了从里面闩上的钟室里。"
雨下了一整夜。
沈青禾：我父亲死了。 #ask
@choice single
* [help] 答应她
  reply 林默：我去看看。
  reply 沈青禾：谢谢你。
* [refuse] 拒绝
  reply 林默：这不归我管。
@next c2

== c2 钟楼
钟楼很高。
@branchpoint side if=chose:ask.help
楼下有人。 #back
门是锁着的。
@ending all title=终 intro=完。

== side 小路 branch=side
小路上开满了花。 #flowers
@choice single
* [smell] 闻一闻
  reply 很香。
* [walk] 走过去
  reply 你没有停下。
@next side2

== side2 花园 branch=side
花园里没有人。
@next c2 at=back
