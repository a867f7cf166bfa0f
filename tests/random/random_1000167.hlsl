cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((uniforms[0].z >> (c & 31)) & 7) {
  case 6:
  case 3: {
    b ^= (firstbithigh((a >> (u & 31))));
    { precise uint t = (u % ((c >> (b & 31)) | 2)); b += t; }
    break;
  }
  default: {
    [branch] if (uint(min(int(u), int(u))) < uint(min(int(uniforms[2].z), int(643180553u)))) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        { uint t = d; d = c; c = t; }
        c = ((reversebits(id)) & (c + id));
      } }
      a = (uniforms[0].z * (b >= id ? a : b));
      u += uniforms[uniforms[v & 3].w & 3].w;
      [branch] if (int(array[u & 3]) < int(typed[c & 63])) { v = ((u * 3342116773u) ^ 5u); discard; }
    } else {
      { uint t = c; c = d; d = t; }
      [forcecase] switch (uint(int(uniforms[0].z) >> (v & 31)) & 7) {
      case 5: {
        v = max((u | 3702822468u), (int(uniforms[0].z) < int(v) ? v : u));
        b ^= array[(c / (d | 1)) & 3];
        break;
      }
      default: {
        b ^= id;
        { precise uint t = v; a = t; }
        break;
      }
      case 2: {
        d ^= ((int(b) < int(b) ? c : uniforms[1].z) + 3u);
        { precise uint t = (min(id, id) * (c - a)); b += t; }
        break;
      }
      case 6: {
        c ^= array[uniforms[0].z & 3];
        { precise uint t = a; b += t; }
        break;
      }
      case 3: {
        c = raw.Load((uniforms[a & 3].w & 63) * 4);
        break;
      }
      }
    }
    [forcecase] switch ((b * b) & 7) {
    case 6: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = a; a = d; d = t; }
        [branch] if ((u & v) < (v * 2u)) { { uint t = b; b = d; d = t; } continue; }
        a ^= ((u & 3) != ((int(uniforms[0].z) >= int(a) ? a : d) & 3) ? (a / (3879983616u | 1)) : (d - b));
      } }
      break;
    }
    default:
    case 7: {
      c ^= c;
      c ^= (-(c - u));
      break;
    }
    }
    break;
  }
  }
  [branch] if ((id & 7) < 3) {
    { precise uint t = (v * (id / (a | 1))); b ^= t; }
    [branch] if (((((id & 7) < 4 ? id : d) ^ (u & 65u)) & 1) == 0) {
      a ^= max((reversebits(d)), (a + 5u));
      d ^= (firstbitlow(a));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v ^= (uniforms[2].z | uint(min(int(v), int(uniforms[3].z))));
        { uint t = a; a = d; d = t; }
        [branch] if ((id & 7) < 1) { a += uint(min(int((d % (7u | 2))), int(32u))); break; }
        [branch] if (int(uniforms[uniforms[0].z & 3].w) < int((v << (u & 31)))) { c += (firstbitlow(a)); break; }
      } }
      [branch] if (((u >> (u & 31)) & 3) != ((reversebits(uniforms[3].z)) & 3)) {
        { precise uint t = ((v < d ? d : c) >= uniforms[a & 3].w ? (id * 4294967295u) : (uniforms[1].z ^ c)); a += t; }
        d += ((id & 7) < 1 ? (id >> (c & 31)) : (b | u));
        a ^= (b / (65664587u | 1));
        c ^= ((c >= c ? b : c) * 16u);
      } else {
        v += (uint(min(int(uniforms[0].z), int(uniforms[0].z))) >> (2496286016u & 31));
        [branch] if ((((a + id) ^ (c * a)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b = min(uniforms[id & 3].w, 4294967280u);
      }
    } else {
      array[d & 3] = ((reversebits(d)) & 4294967280u);
      [branch] if (int(id) < int((c + u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d = texels.Load(int3(d & 7, (firstbitlow(a)) & 7, 0)).x;
      [branch] if (int((d * id)) < int((a >> (d & 31)))) { discard; }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      c ^= b;
      [forcecase] switch (id & 7) {
      case 2: {
        { precise uint t = uint(min(int((countbits(v))), int(raw.Load((d & 63) * 4)))); d = t; }
        array[(countbits(a)) & 3] = array[((b & 3) != (a & 3) ? d : d) & 3];
        break;
      }
      case 0: {
        [branch] if ((uniforms[3].z / (4151701227u | 1)) < (u - 3672878755u)) { { precise uint t = (id * (b / (a | 1))); b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = c; c += t; }
        break;
      }
      case 4: {
        v = ((uniforms[1].z | v) ^ ((u & 3) != (i0 & 3) ? v : i0));
        d = ((id - id) & (d | a));
        break;
      }
      default: {
        { precise uint t = uint((float(id) - (float(c & 0xFFFF) * 0.25))); b += t; }
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c += ((id + a) % ((b - a) | 2));
        u += (~(uniforms[0].z << (v & 31)));
      } }
    } }
  }
  d ^= ((v & a) & uint(int(image.SampleLevel(nearest, (float2(id & 7, c & 7) + 0.5) / 8.0, 0).y)));
  { precise uint t = b; c = t; }
  [branch] if (u >= uniforms[1].z) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (((array[c & 3] ^ (countbits(d))) & 1) == 0) { { precise uint t = (int(d) >= int(uint(int(float(int(d))))) ? (firstbithigh(b)) : uint(int(i0) >> (a & 31))); d ^= t; } break; }
      [branch] if ((((firstbithigh(c)) ^ (((b ^ c) & 1) == 0 ? u : b)) & 1) == 0) { v ^= ((u | v) / (16u | 1)); discard; }
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
