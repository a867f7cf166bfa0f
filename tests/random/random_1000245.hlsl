cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[array[d & 3] & 3] = array[c & 3];
  [branch] if (int(id) >= int((id + d))) {
    { precise uint t = uint(((abs((float(a & 0xFFFF) * 0.25))) * ((float(uniforms[0].z & 0xFFFF) * 0.25) * asfloat(a) + float(int(id))) + min(float(uniforms[1].z), 1e-3))); a = t; }
  } else {
    [branch] if (((uniforms[2].z ^ (uniforms[1].z << (u & 31))) & 1) == 0) {
      [forcecase] switch ((v % (16777215u | 2)) & 7) {
      case 7:
      case 1: {
        { uint old; InterlockedCompareExchange(slots[id], max(d, 3772328894u), uniforms[0].z, old); a ^= old; }
        break;
      }
      }
      [forcecase] switch ((reversebits(b)) & 7) {
      case 5: {
        d ^= (~array[id & 3]);
        array[uint(int(d) >> (d & 31)) & 3] = c;
        break;
      }
      case 2: {
        b ^= ((id >> (b & 31)) & 16777215u);
        break;
      }
      default: {
        b = b;
        break;
      }
      case 0:
      case 4: {
        a = uint(min(int((v - 3641825449u)), int(1329799442u)));
        b = (uint(max(int(a), int(2538574357u))) % (uniforms[2].z | 2));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u = uniforms[0].z;
        { uint old; InterlockedAnd(slots[id], array[b & 3], old); a ^= old; }
        { precise uint t = c; d += t; }
        b ^= (uint(max(int(b), int(3791725581u))) << (array[b & 3] & 31));
      } }
      { precise uint t = uint(min(int(id), int((id * d)))); c += t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint old; InterlockedAnd(slots[id], (uniforms[3].z + a), old); d ^= old; }
        b += array[max(id, id) & 3];
      } }
      a ^= id;
    }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((id < c ? b : a) & 3) != ((c >> (0u & 31)) & 3)) { break; }
    [branch] if ((u ^ i0) < uniforms[i0 & 3].w) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        array[(d >> (a & 31)) & 3] = c;
        [branch] if ((id & 7) < 5) { continue; }
        { uint t = d; d = b; b = t; }
        [branch] if (((id & 7) < 2 ? c : id) >= (~d)) { break; }
      } }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        array[uint(min(int(a), int(64u))) & 3] = (int(array[a & 3]) >= int(uint(int(d) >> (d & 31))) ? max(a, c) : (c - 2294123754u));
        d += ((id * id) + d);
      } }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = ((id >> (178833258u & 31)) % (318497484u | 2)); a = t; }
      } }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        array[(id & 2134775098u) & 3] = c;
        { precise uint t = (max((frac(abs(float(int(c))))), max(float(u), 3.25)) == 1e30 ? d : 4294967295u); d += t; }
      } }
    } else {
      [branch] if (int((i0 % (u | 2))) < int((i0 | uniforms[2].z))) { break; }
      [branch] if ((uint(int(uniforms[0].z) >> (2147483648u & 31)) & 3) != (uniforms[d & 3].w & 3)) {
        [branch] if (array[b & 3] >= uint(int(id) >> (id & 31))) { { precise uint t = (((a >> (2147483647u & 31)) & 3) != (min(b, b) & 3) ? uint(min(int(uniforms[0].z), int(1559683253u))) : (c - c)); d += t; } continue; }
        b += ((a << (1123343462u & 31)) | 1243901462u);
        a += b;
      } else {
        d = ((firstbitlow(d)) << (d & 31));
        { uint t = b; b = a; a = t; }
      }
      [branch] if ((b | b) >= (c << (a & 31))) {
        { precise uint t = (firstbithigh((c + uniforms[0].z))); b ^= t; }
      } else {
        [branch] if ((i0 << (1u & 31)) < max(v, u)) { d = d; break; }
        [branch] if (int((uniforms[3].z << (3408873016u & 31))) < int(source[uniforms[0].z % 42].z)) { break; }
      }
      [branch] if (max(d, 482004645u) < a) { break; }
    }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (int((d ^ 2268717812u)) < int((i0 ^ 3207227805u))) { continue; }
      d += uint(min(int((b * d)), int(4294967280u)));
    } }
    [branch] if (((b % (c | 2)) & 3) != (max(c, 1099951774u) & 3)) {
      a ^= (c < (int(d) < int(a) ? a : b) ? (i0 + b) : (d >> (id & 31)));
      [branch] if (int((c >> (3869158139u & 31))) < int(uniforms[3].z)) { { precise uint t = uint((ceil(asfloat(b)))); a = t; } continue; }
      [branch] if (uniforms[3].z >= max(u, 66030785u)) { v += max(i0, u); continue; }
      array[source[d % 42].w & 3] = id;
    }
  } }
  c += id;
  [branch] if (((u ^ (v - 2627175794u)) & 1) == 0) {
    { precise uint t = ((c ^ 1276389735u) & min(d, 3176484957u)); a ^= t; }
  } else {
    { precise uint t = id; d += t; }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int((int(a) < int(id) ? u : a)) < int(min(c, d))) { { precise uint t = ((round((-float(c)))) != 1e-3 ? d : 16777215u); d += t; } continue; }
    } }
    d += uint(max(int((~d)), int(4294967280u)));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
