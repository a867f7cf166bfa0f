cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = d; d = c; c = t; }
  d ^= uint(int(uint(min(int(c), int(d)))) >> ((firstbitlow(c)) & 31));
  b += (uint(max(int(id), int(485994067u))) * 5u);
  { uint t = b; b = a; a = t; }
  [branch] if (int((u >> (v & 31))) < int(v)) {
    b += (b * 1619550346u);
    c = c;
    [forcecase] switch ((uniforms[3].z >> (v & 31)) & 7) {
    default: {
      c += max((int(b) < int(b) ? a : c), (a >> (b & 31)));
      { precise uint t = uint(min(int(uint(int(d) >> (5u & 31))), int(32u))); a = t; }
      break;
    }
    case 6:
    case 0: {
      { precise uint t = (reversebits(max(b, 2147483648u))); a += t; }
      [branch] if (uniforms[id & 3].w >= uint(max(int(uniforms[0].z), int(a)))) {
        { precise uint t = (~uint(int(id) >> (4030897052u & 31))); a += t; }
      }
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d ^= (texels.Load(int3(d & 7, v & 7, 0)).x ^ (d + v));
        { uint t = d; d = a; a = t; }
        array[(a / (a | 1)) & 3] = ((b % (a | 2)) % (1161718311u | 2));
        v += v;
      } }
      a += array[(a / (a | 1)) & 3];
      break;
    }
    }
  } else {
    v += (firstbitlow((uniforms[0].z - u)));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (int(i0) < int(uniforms[v & 3].w)) { d = uint(max(int((firstbithigh(d))), int(max(i0, 3688412296u)))); break; }
        [branch] if (((uint(max(int(a), int(c))) ^ (id + 4294967280u)) & 1) == 0) { { precise uint t = d; b += t; } continue; }
        [branch] if ((((b - c) ^ i0) & 1) == 0) { { precise uint t = (asuint(clamp(float(int(b)), -1e30, 1e30)) ^ (b + b)); b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      [branch] if ((uint(abs(int(c)))) >= (id * 1413851842u)) {
        { uint t = b; b = a; a = t; }
      } else {
        [branch] if (int((a >= b ? b : c)) < int(array[c & 3])) { break; }
        b = max((-c), a);
      }
      [branch] if ((id & 7) < 2) { discard; }
    } }
    [branch] if ((((b * 16777215u) ^ (~c)) & 1) == 0) {
      { precise uint t = ((v >> (4035138479u & 31)) * uint(max(int(c), int(c)))); a ^= t; }
      b += (id % (882073644u | 2));
      [forcecase] switch (uniforms[2].z & 7) {
      case 2: {
        [branch] if ((a ^ b) >= (d % (id | 2))) { c += uint(min(int(min(id, 65535u)), int(501024848u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 4:
      case 7: {
        array[c & 3] = (uint(max(int(u), int(a))) & 65535u);
        a += ((c >> (3503754752u & 31)) + 3992326568u);
        break;
      }
      case 6:
      case 0: {
        v = uint(int(image.SampleLevel(nearest, (float2((u + 3575545142u) & 7, (uniforms[1].z & v) & 7) + 0.5) / 8.0, 0).z));
        break;
      }
      }
    } else {
      { precise uint t = (uint(min(int(a), int(3930321321u))) & 2774685372u); b ^= t; }
      { precise uint t = min(uniforms[uniforms[0].z & 3].w, 3u); a = t; }
      { precise uint t = b; b += t; }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = ((b % (a | 2)) / ((id >> (c & 31)) | 1)); a = t; }
        d += ((int(d) >= int(uniforms[3].z) ? id : a) >= (c << (i1 & 31)) ? a : min(v, a));
        { precise uint t = d; a ^= t; }
        { uint t = d; d = a; a = t; }
      } }
      [forcecase] switch (uint(min(int(id), int(1358513465u))) & 7) {
      case 0:
      default: {
        v ^= (uint(int(v) >> (i0 & 31)) >> (16777215u & 31));
        a += (countbits(b));
        break;
      }
      case 6: {
        [branch] if (int((reversebits(d))) < int(a)) { { precise uint t = (uint(min(int(b), int(1599911264u))) | (b - a)); c ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        { uint t = d; d = a; a = t; }
        break;
      }
      case 7: {
        d += ((id | 2147483647u) & array[a & 3]);
        { precise uint t = uint(int((i0 ^ id)) >> (uint(int(id) >> (918144291u & 31)) & 31)); c ^= t; }
        break;
      }
      }
    } }
  }
  array[d & 3] = ((a / (1361887995u | 1)) - 4226983910u);
  [branch] if (int(d) < int(u)) {
    c += (((uint(min(int(v), int(c))) ^ c) & 1) == 0 ? max(id, 3376200288u) : (a >> (2060484493u & 31)));
  } else {
    { precise uint t = c; a = t; }
    { precise uint t = ((int(id) >= int(a) ? d : u) + d); c = t; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
