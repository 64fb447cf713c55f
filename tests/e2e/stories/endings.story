# Endings: a death that a revive or a re-read gets past (both behind an
# advertisement), a side ending that goes on, and the final ending with its
# bonus chapter. The revive goes on after the choice; the re-read reads the
# chapter from its start.
@novel 3782 title=结局之书 lead=1
@role 1 林默 lead
@rewards revive=ad reread=ad
@line 0 start=c1

=== r1 第一卷 夜
== c1 钟室
钟室里很暗。 #start
@choice single
* [stay] 留下
  reply 你留了下来。
* [jump] 跳下去
  reply 你纵身一跃。
钟声响了。 #bell
@death if=chose:start.jump title=坠落 intro=你摔了下去。 revive=c1 at=bell
@ending continue title=支线终 intro=还没完。 next=c2

== c2 码头
雾散了。 #harbor
@ending all title=终 intro=完。 egg=egg1

== egg1 彩蛋 egg
一封信。 #letter
