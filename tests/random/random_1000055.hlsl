cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    array[v & 3] = array[(uniforms[1].z & d) & 3];
  } }
  c = (((u & 3) != (d & 3) ? b : uniforms[3].z) & (c ^ b));
  d ^= b;
  [branch] if ((uniforms[2].z - 1289957817u) < (uniforms[3].z >> (uniforms[2].z & 31))) {
    [forcecase] switch ((v < uniforms[1].z ? uniforms[3].z : uniforms[3].z) & 7) {
    case 2: {
      a ^= (d | 4117055541u);
      break;
    }
    case 0: {
      c = id;
      break;
    }
    default: {
      [branch] if (int((uniforms[1].z + v)) < int(v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c ^= a;
      break;
    }
    case 3: {
      [branch] if (max(a, id) >= uint(int(id) >> (745991913u & 31))) {
        u ^= uniforms[v & 3].w;
      }
      { precise uint t = uint(min(int(max(b, id)), int((id & b)))); b = t; }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((b << (a & 31)) & 3) != ((~d) & 3)) { continue; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u ^= u;
        [branch] if (uint(min(int(i0), int(i1))) >= i1) { continue; }
        [branch] if (int(uniforms[b & 3].w) < int(min(id, 32u))) { b = b; discard; }
        [branch] if ((id & 7) < 2) { c += v; continue; }
      } }
      [forcecase] switch ((int(u) >= int(uniforms[1].z) ? i0 : u) & 7) {
      case 5: {
        array[(u >> (5u & 31)) & 3] = uint(min(int(uint(min(int(id), int(b)))), int(65u)));
        [branch] if (((b ^ a) & 1) == 0) { array[uint(min(int(b), int(2016351473u))) & 3] = (reversebits(uint(min(int(id), int(b))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 4: {
        { precise uint t = uint(int((a + 3766156628u)) >> ((id / (a | 1)) & 31)); d ^= t; }
        [branch] if (((d ^ array[c & 3]) & 1) == 0) { break; }
        break;
      }
      default: {
        d += ((id - id) * 2512454934u);
        { precise uint t = min(c, b); c += t; }
        break;
      }
      case 1: {
        b += ((c * 255u) * id);
        break;
      }
      }
      [branch] if ((uint(abs(int(uniforms[2].z)))) >= (~i0)) { continue; }
    } }
    [branch] if ((d & 3) != ((a | c) & 3)) { discard; }
  } else {
    b = uint(int(image.SampleLevel(nearest, (float2(u & 7, (d / (16777215u | 1)) & 7) + 0.5) / 8.0, 0).y));
    v ^= min((v & 2370881460u), 1u);
  }
  a = (int(u) >= int(uint(int(image.SampleLevel(nearest, (float2(id & 7, u & 7) + 0.5) / 8.0, 0).z))) ? uint(int(b) >> (d & 31)) : c);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    c = (uint(int(b) >> (b & 31)) * c);
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
